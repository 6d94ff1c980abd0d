/*
 * Writes the delimited text export through ExportFileWriter, in UTF-8, with FileName as the option
 * that file refusals name. checkOptions refuses unusable separators, writeHead writes the caption
 * line when asked, and writeRecord writes each record's values with the separator between them,
 * ending each line with endLine. Values go through appendConverted, which appends pieces of the
 * value straight to the output; GetConvField gives the same conversion as a whole string.
 */
#include "ExportTextWriter.h"

#include "ExportFollowUp.h"
#include "MainModul.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int MsgEmptySeparator = 293;
constexpr int MsgBadRfcSeparator = 294;

} // namespace

// This is computed from m_options, which is declared before it and so is already set. With "#" it
// is true; with CR LF as the replacement it is false.
ExportTextWriter::ExportTextWriter(ExportJob job, Options options)
    : ExportFileWriter(std::move(job), options.fileName, FileName, Encoding::Utf8), m_options(std::move(options)),
      m_simpleLineBreak(!m_options.lineBreak.contains(u'\r') && !m_options.lineBreak.contains(u'\n'))
{}

// CR LF is replaced before a lone CR or LF, so it becomes one replacement, not two: "x", CR LF,
// "y", CR, "z" with "#" gives "x#y#z". In RFC 4180, a"b becomes "a""b".
QString ExportTextWriter::GetConvField(const QString& value, bool rfc4180, const QString& lineBreak)
{
    if (rfc4180) {
        QString quoted = value;
        quoted.replace(u'"', u"\"\""_s);
        return u'"' + quoted + u'"';
    }
    if (!value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString joined = value;
    joined.replace(u"\r\n"_s, lineBreak);
    joined.replace(u'\r', lineBreak);
    joined.replace(u'\n', lineBreak);
    return joined;
}

bool ExportTextWriter::NeedsQuotes(const QString& text, const QString& separator)
{
    return text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n') ||
           (!separator.isEmpty() && text.contains(separator));
}

ExportCheck ExportTextWriter::checkOptions()
{
    const QString& separator = m_options.separator;
    // Both refusals name Separator, which the page turns into focus on the separator field.
    if (separator.isEmpty())
        return ExportCheck::Refused(MainModul::GetMessageTextByNr(MsgEmptySeparator), Separator);
    if (m_options.rfc4180 && (separator.contains(u'"') || separator.contains(u'\r') || separator.contains(u'\n')))
        return ExportCheck::Refused(MainModul::GetMessageTextByNr(MsgBadRfcSeparator), Separator);
    return {};
}

void ExportTextWriter::writeHead()
{
    if (!m_options.withFieldList)
        return;
    // The captions go as they are; in RFC 4180 a caption that holds a double quote, the
    // separator or a line break is quoted as a value is, since a reader would split it.
    for (qsizetype i = 0; i < job().fields.size(); ++i) {
        if (i > 0)
            append(m_options.separator);
        const QString& caption = job().fields[i].caption;
        if (m_options.rfc4180 && NeedsQuotes(caption, m_options.separator))
            appendConverted(caption);
        else
            append(caption);
    }
    endLine();
}

void ExportTextWriter::writeRecord(const QStringList& values, qint64 row)
{
    Q_UNUSED(row);
    // Every value is converted, so in RFC 4180 each one is quoted, an empty one as two quotes. The
    // number of fields is that of values.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            append(m_options.separator);
        appendConverted(values[i]);
    }
    endLine();
}

void ExportTextWriter::appendConverted(const QString& value)
{
    const char16_t* text = QStringView(value).utf16();
    const qsizetype n = value.size();
    qsizetype from = 0;
    if (m_options.rfc4180) {
        append(u'"');
        for (qsizetype i = 0; i < n; ++i) {
            if (text[i] != u'"')
                continue;
            // The quote goes with the piece before it, and once more.
            append(QStringView(text + from, i + 1 - from));
            from = i;
        }
        append(QStringView(text + from, n - from));
        append(u'"');
        return;
    }
    qsizetype i = 0;
    while (i < n && text[i] != u'\r' && text[i] != u'\n')
        ++i;
    if (i == n) {
        append(value);
        return;
    }
    // A replacement holding CR or LF goes through GetConvField's successive replacements instead,
    // so the result is whatever that function gives.
    if (!m_simpleLineBreak) {
        append(GetConvField(value, false, m_options.lineBreak));
        return;
    }
    // CR LF, a CR alone and an LF alone each become the replacement.
    for (; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        append(QStringView(text + from, i - from));
        append(m_options.lineBreak);
        // For CR LF the LF is skipped too. Trace for "x", CR LF, "y" with "#": "x" is written,
        // then "#", i moves to the LF, from becomes 3, and "y" follows, giving "x#y".
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    append(QStringView(text + from, n - from));
}

void ExportTextWriter::startFollowUp()
{
    // A named program is started when its box is checked and the name is not empty. Otherwise the
    // desktop's program opens the file when that box is checked.
    if (m_options.startProgram && !m_options.program.isEmpty())
        ExportFollowUp::StartProgram(m_options.program, fileName());
    else if (m_options.startDesktopApp)
        ExportFollowUp::OpenWithDesktopApp(fileName());
}
