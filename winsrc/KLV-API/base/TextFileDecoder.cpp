#include "TextFileDecoder.h"

#include "AnsiCodec.h"

#include <QStringDecoder>

namespace {

bool continuation(QByteArrayView bytes, qsizetype at)
{
    return at < bytes.size() && (uchar(bytes[at]) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at bytes[at], 0 when none does (a stray
// continuation byte, a lead byte without its continuation, an overlong form, a surrogate, a
// code point beyond U+10FFFF).
qsizetype utf8SequenceLength(QByteArrayView bytes, qsizetype at)
{
    const uchar lead = uchar(bytes[at]);
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return continuation(bytes, at + 1) ? 2 : 0;
    if (lead < 0xF0) {
        if (!continuation(bytes, at + 1) || !continuation(bytes, at + 2))
            return 0;
        const uchar second = uchar(bytes[at + 1]);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F))
            return 0;
        return 3;
    }
    if (lead < 0xF5) {
        if (!continuation(bytes, at + 1) || !continuation(bytes, at + 2) || !continuation(bytes, at + 3))
            return 0;
        const uchar second = uchar(bytes[at + 1]);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString TextFileDecoder::decodeMixed(QByteArrayView bytes, bool* wasUtf8)
{
    // A byte-order mark is text here (a line may begin with one, where a file was put behind
    // another); decode() drops the one a file begins with.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (wasUtf8)
        *wasUtf8 = !utf8.hasError();
    if (!utf8.hasError())
        return text;
    // Runs of valid UTF-8 stay UTF-8; only the bytes between them are Windows-1252.
    text.clear();
    text.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = utf8SequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        text += utf8.decode(bytes.sliced(runStart, i - runStart));
        text += AnsiCodec::decode(bytes.sliced(i, 1));
        runStart = ++i;
    }
    text += utf8.decode(bytes.sliced(runStart));
    return text;
}

QString TextFileDecoder::decode(const QByteArray& bytes, bool* wasUtf8)
{
    QByteArrayView view(bytes);
    // regedit and Notepad may write UTF-16 with a byte-order mark.
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(view.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        if (wasUtf8)
            *wasUtf8 = false;
        return utf16.decode(view.sliced(2));
    }
    static constexpr char bom[] = "\xEF\xBB\xBF";
    if (view.startsWith(QByteArrayView(bom, 3)))
        view = view.sliced(3);
    return decodeMixed(view, wasUtf8);
}

QStringList TextFileDecoder::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
