#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Text files that may come from the Windows program: UTF-8 (with or without a byte-order
// mark), Windows-1252, or both in one file; UTF-16 when a byte-order mark says so.
class TextFileDecoder
{
public:
    // Decodes bytes as UTF-8 where they are valid UTF-8 and each byte that is not part of a
    // valid UTF-8 sequence as Windows-1252: a file in a folder shared with the Windows program
    // may hold lines that program wrote beside lines of ours, and a line of ours that the
    // Windows program changed may hold both. wasUtf8 tells whether the whole file was UTF-8.
    static QString decode(const QByteArray& bytes, bool* wasUtf8 = nullptr);

    // The same for bytes without a byte-order mark (a line of a file).
    static QString decodeMixed(QByteArrayView bytes, bool* wasUtf8 = nullptr);

    // Splits text into lines at CR LF, LF or CR; a final line end adds no empty line.
    static QStringList splitLines(const QString& text);
};
