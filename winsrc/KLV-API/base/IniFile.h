#pragma once

#include "UserFileError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// An INI file read and written the way the Windows profile functions do it: sections and
// keys are found without regard to case, the first match wins, blanks around keys and values
// and one pair of matching quotes around a value are dropped.
//
// Writing changes only the lines it concerns: every other line (comments, order, sections
// of other programs, lines in Windows-1252) is written back byte for byte as it was read, its
// line end included. Each line is read as UTF-8 where it is valid UTF-8 and as Windows-1252
// where it is not (TextFileDecoder); a line that is changed or added is written as UTF-8 with
// the line ends the file has (CR LF for a new file, as the Windows program writes them). A
// file that began with a UTF-16 byte-order mark is written in UTF-16 again.
//
// The file's bytes are held once, and each line as where it lies in them: a line is decoded
// when it is looked at, and written back from the bytes while it is unchanged. After a save
// the file holds what it wrote, as if it had read it anew.
//
// A file is written only over what was read of it: after a load that failed for any reason
// but a missing file, save refuses, so a file the program could not read is never replaced by
// the little it knows of it. Update serialises a read-change-write between programs.
class IniFile
{
public:
    // The longest value ReadIniString hands out (the Windows program's buffer less its NUL).
    static constexpr qsizetype MaxValueLength = 31999;
    // The most lines a file may have to be read (more is no INI file, and would not fit the
    // memory anyway); a larger one reads as one that cannot be read.
    static constexpr qsizetype MaxLines = 0xFFFFFFF0;

    explicit IniFile(const QString& path);

    // Reads the file; a missing file reads as empty and gives false, as does a file that
    // cannot be read (loadFailed() tells the two apart, error() why).
    bool load();
    // The same, taking the lines of known (a file as read or written before, unchanged since)
    // when the file holds the same bytes as it: they are not looked for again.
    bool load(const IniFile& known);
    // Whether the file holds the lines of other as they are (load took them from it).
    bool sharesLines(const IniFile& other) const;
    bool loadFailed() const { return m_loadFailed; }
    // Writes the file whole or not at all (UserFile): a failed write leaves the old one as
    // it was, and error() says why.
    bool save();

    QString path() const { return m_path; }
    UserFileError error() const { return m_error; }
    QString errorString() const { return m_error.text(); }

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& Default = QString()) const;
    // Section names in file order (each once, as first spelled).
    QStringList sectionNames() const;
    // Key names of a section in file order.
    QStringList keys(const QString& section) const;

    // Every value of the file, read in one pass for a caller that reads many sections: each
    // found as value() finds it (names without regard to case, the first section and the first
    // key of a name count).
    class Values
    {
    public:
        QString value(const QString& section, const QString& key, const QString& Default = QString()) const;

    private:
        friend class IniFile;
        QHash<QString, QHash<QString, QString>> m_sections; // by case-folded section and key names
    };
    Values values() const;

    // Sets a value; false (nothing changed) when the section, key or value cannot be stored
    // in an INI line: line breaks, a key with "=" or a section with "]", names with blanks
    // around them. A value with blanks around it, or with quotes at both ends, is written in
    // quotes so it reads back as it was.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);

    // The lines themselves, for a reader of another form of INI file (UserSettings).
    enum class LineKind { Other, Section, Entry };
    qsizetype lineCount() const { return m_lines.size(); }
    QString lineText(qsizetype index) const;
    // The bytes of a line as read, without its end, while it is unchanged (for a reader that
    // looks at many lines without decoding each); null for a changed or new line, and for each
    // line of a UTF-16 file.
    QByteArrayView lineBytes(qsizetype index) const;
    // What a line is; name gets a section's name or an entry's key, trimmed.
    LineKind lineKind(qsizetype index, QString* name = nullptr) const;
    // The same without decoding, for a line read and unchanged whose bytes are all ASCII (name
    // then lies in them); false, and nothing told, for any other line.
    bool asciiLineKind(qsizetype index, LineKind* kind, QByteArrayView* name) const;
    // An entry's value as it stands behind the first "=", blanks and quotes included.
    QString rawValue(qsizetype index) const;
    // The index after the last line of the section whose header is at index.
    qsizetype sectionEnd(qsizetype headerIndex) const;
    void setLine(qsizetype index, const QString& text);
    void insertLine(qsizetype index, const QString& text);
    void removeLines(qsizetype index, qsizetype count);
    // Removes every line marked in gone (one flag a line), in one pass.
    void removeLines(const std::vector<bool>& gone);

    // What a change made in Update asks for.
    enum class Change { Save, Keep, Refuse };

    // Reads the file, applies change and writes the file back when it asks for it, while
    // holding the file's lock (LockFileName), so that programs changing the same file one
    // after the other each see what the one before wrote. A missing file reads as empty; a
    // file that cannot be read is not written. False, with the reason in error, when the
    // file cannot be read or written, the change refuses (its reason is the file's error()),
    // or another program holds the lock for longer than LockWaitMs() (Kind::Busy). A file with
    // a second name, or in a folder that takes no lock file, is locked on itself as well (a
    // write lock on its open file), so that savers through any of its names take turns.
    // saved, when given, is called with the file as written, while the lock is still held.
    // known, when given, is the file as read or written before (load(known)).
    static bool Update(const QString& path, const std::function<Change(IniFile&)>& change,
                       UserFileError* error = nullptr, const std::function<void(const IniFile&)>& saved = {},
                       const IniFile* known = nullptr);

    // The lock of a file: a hidden "<name>.lock" beside the file that is really written (its
    // links followed, UserFile::RealPath), so that programs reaching one file through a link
    // and through its own name meet at one lock.
    static QString LockFileName(const QString& path);
    // How long a writer waits for another program's lock: a save by another program takes a
    // moment, and a user is not kept waiting for long. Tests set it shorter.
    static int LockWaitMs();
    static void SetLockWaitMs(int milliseconds);
    // Told (true) when a writer begins to wait for another program's lock and (false) when
    // the wait is over, so that a program with windows can show that it waits.
    static void SetLockWaitListener(std::function<void(bool waiting)> listener);
    static std::function<void(bool waiting)> LockWaitListener();

    // One-call forms in the manner of the profile functions: each reads the file anew; the
    // writing ones go through Update.
    static QString ReadIniString(const QString& path, const QString& section, const QString& key,
                                 const QString& Default);
    static bool WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value,
                               UserFileError* error = nullptr);
    static QStringList ReadSectionNames(const QString& path);
    static bool DeleteIniSection(const QString& path, const QString& section, UserFileError* error = nullptr);
    static bool DeleteIniKey(const QString& path, const QString& section, const QString& key,
                             UserFileError* error = nullptr);

private:
    // A line's end as read.
    enum class End : quint8 { None, Lf, Cr, CrLf };
    // A line held as text: one changed or added, or one of a UTF-16 file.
    struct Text
    {
        QString text;
        End end = End::None; // as read; None for a new line or a last line without one
        bool changed = false;
    };
    enum class Encoding { Bytes, Utf16LE, Utf16BE };

    static End endKind(qsizetype length, bool cr);
    static QByteArrayView endBytes(End end);
    static QString unquote(const QString& rawValue);
    static QString quoteIfNeeded(const QString& value);
    // A line read and unchanged is its offset in m_bytes; one held as text is ~ its index in
    // m_texts (a negative number).
    static bool isText(qsizetype line) { return line < 0; }
    const Text& textOf(qsizetype line) const { return m_texts[~line]; }
    // The end of the line that begins at offset in m_bytes (where its line end begins), and the
    // offset of the next line.
    std::pair<qsizetype, qsizetype> bytesLineAt(qsizetype offset) const;
    // The file as it is to be written; pieces, when given, gets where each piece of it begins
    // (a run of unchanged lines written in one, a line held as text), in order.
    QByteArray content(QList<qsizetype>* pieces = nullptr) const;
    bool load(const IniFile* known);

    qsizetype findSection(const QString& section) const; // index of the header line or -1
    qsizetype findKey(qsizetype headerIndex, const QString& key) const;

    QString m_path;
    QList<qsizetype> m_lines;
    QList<Text> m_texts;
    QByteArray m_bytes;  // the file as read (or as last written), a UTF-8 byte-order mark included
    QByteArray m_prefix; // a UTF-8 byte-order mark the file began with
    // Whether no line was removed since the bytes were read or written: unchanged lines that
    // follow each other then lie one behind the other in them.
    bool m_contiguous = true;
    Encoding m_encoding = Encoding::Bytes;
    QByteArray m_lineEnd = QByteArrayLiteral("\r\n");
    UserFileError m_error;
    bool m_loadFailed = false;
    UserFileError m_loadError;
};
