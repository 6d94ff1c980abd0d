/*
 * Converts settings paths, section names and values to and from the escaped text of an INI-style
 * file, each encoder matched by a decoder that reads its output back. Sections reuse the key
 * escaping and add a reserved name for the level-less section. Values are escaped C-style, quoted
 * when needed, and may carry "@" type prefixes that the decoder strips. The functions are
 * stateless and can be called in any order.
 */
#include "SettingsFormat.h"

using namespace Qt::StringLiterals;

namespace {

// Uppercase digits for key escapes; values use hex() instead, which writes lowercase.
constexpr char hexDigits[] = "0123456789ABCDEF";

bool isKeyCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u'.';
}

// -1 marks a non-hex character, which both decoders use to stop or reject an escape.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isHexDigit(char16_t c)
{
    return hexValue(QChar(c)) >= 0;
}

QString hex(uint value)
{
    return QString::number(value, 16);
}

} // namespace

namespace SettingsFormat {

// A literal "\" in a path is not a key character, so it becomes "%5C". A "\" in the stored form
// therefore only ever separates levels.
QString StoredKey(const QString& path)
{
    QString out;
    out.reserve(path.size() * 3 / 2);
    for (const QChar qc : path) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += u'\\';
        } else if (isKeyCharacter(c)) {
            out += qc;
        } else if (c <= 0xFF) {
            out += u'%';
            out += QLatin1Char(hexDigits[c / 16]);
            out += QLatin1Char(hexDigits[c % 16]);
        } else {
            // Wider characters take four digits: U+20AC gives "%U20AC".
            out += u"%U"_s;
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(hexDigits[(c >> shift) & 0xF]);
        }
    }
    return out;
}

// The reverse of StoredKey. Malformed escapes are kept as text rather than rejected.
QString Key(const QString& stored)
{
    QString out;
    out.reserve(stored.size());
    qsizetype i = 0;
    const qsizetype size = stored.size();
    while (i < size) {
        const QChar c = stored[i];
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        // A "%" as the final character cannot start an escape and is copied as it is.
        if (c != u'%' || i == size - 1) {
            out += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        // After "%U" exactly four digits are expected, otherwise two. "%UA" fails the length
        // check.
        if (stored[first] == u'U') {
            ++first;
            digits = 4;
        }
        uint value = 0;
        bool ok = first + digits <= size;
        for (int d = 0; ok && d < digits; ++d) {
            const int v = hexValue(stored[first + d]);
            ok = v >= 0;
            value = value * 16 + uint(v);
        }
        // On a bad or short escape only the "%" is emitted. The following characters are then read
        // normally, so "%4G" yields "%4G".
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(char16_t(value));
        i = first + digits;
    }
    return out;
}

QString StoredSection(const QString& level)
{
    if (level.isEmpty())
        return u"General"_s;
    // StoredKey("General") would otherwise collide with the stored name of the empty level.
    if (level.compare(u"general"_s, Qt::CaseInsensitive) == 0)
        return u"%General"_s;
    return StoredKey(level);
}

// "General" in any case means the empty level.
QString Section(const QString& stored)
{
    if (stored.compare(u"general"_s, Qt::CaseInsensitive) == 0)
        return QString();
    // Needed because Key would leave "%General" unchanged ("G" is not hex), giving the wrong
    // level. The stored spelling after "%" is returned as it stands.
    if (stored.compare(u"%general"_s, Qt::CaseInsensitive) == 0)
        return stored.mid(1);
    return Key(stored);
}

QString StoredValue(const QString& value)
{
    // A leading "@" is doubled so Value does not read the text as an "@ByteArray(", "@String(" or
    // "@Invalid()" marker; Value drops one "@" again.
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    QString out;
    out.reserve(text.size() + 2);
    bool needsQuotes = false;
    // After a numeric escape a following hex digit would be read as part of it.
    bool escapeNextIfDigit = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        // Escaping continues through a whole run of hex digits, since continue skips the reset.
        // "\x01AB" is written as \x1\x41\x42.
        if (escapeNextIfDigit && isHexDigit(c)) {
            out += u"\\x"_s + hex(c);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case u'\0':
            out += u"\\0"_s;
            escapeNextIfDigit = true;
            break;
        case u'\a':
            out += u"\\a"_s;
            break;
        case u'\b':
            out += u"\\b"_s;
            break;
        case u'\f':
            out += u"\\f"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        case u'\v':
            out += u"\\v"_s;
            break;
        case u'"':
        case u'\\':
            out += u'\\';
            out += qc;
            break;
        default:
            // Other controls use lowercase hex: 0x1B gives \x1b.
            if (c <= 0x1F) {
                out += u"\\x"_s + hex(c);
                escapeNextIfDigit = true;
            } else {
                out += qc;
            }
        }
    }
    // Quoting is decided on the escaped text. A tab never triggers it, because it was already
    // written as \t.
    if (needsQuotes || (!out.isEmpty() && (out.front() == u' ' || out.back() == u' ')))
        return u'"' + out + u'"';
    return out;
}

// Example: `  "a b" ; c` opens a quote, takes "a b", skips the blank after the closing quote and
// stops at ";", giving "a b".
QString Value(const QString& stored)
{
    QString out;
    out.reserve(stored.size());
    const qsizetype size = stored.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false;
    // Blanks at the end of an unquoted value are dropped, but not those before this point
    // (an escape, or the end of a quoted part).
    qsizetype keep = 0;
    // Resets keep so that blanks before this point survive the trim at the end.
    const auto skipBlanks = [&] {
        while (i < size && (stored[i] == u' ' || stored[i] == u'\t'))
            ++i;
        keep = out.size();
    };
    skipBlanks();
    while (i < size) {
        const QChar c = stored[i];
        if (c == u'\\') {
            ++i;
            // A trailing lone backslash is dropped.
            if (i >= size)
                break;
            const char16_t e = stored[i++].unicode();
            switch (e) {
            case u'a':
                out += u'\a';
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'v':
                out += u'\v';
                break;
            case u'"':
            case u'?':
            case u'\'':
            case u'\\':
                out += QChar(e);
                break;
            // The \x escape reads hex digits greedily; with none it emits nothing.
            case u'x': {
                char16_t v = 0;
                bool any = false;
                while (i < size && isHexDigit(stored[i].unicode())) {
                    v = char16_t((v << 4) + hexValue(stored[i]));
                    any = true;
                    ++i;
                }
                if (any)
                    out += QChar(v);
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    char16_t v = char16_t(e - u'0');
                    while (i < size && stored[i] >= u'0' && stored[i] <= u'7') {
                        v = char16_t((v << 3) + (stored[i].unicode() - u'0'));
                        ++i;
                    }
                    out += QChar(v);
                }
                // any other escaped character is dropped
                break;
            }
            // Protects escaped blanks such as \t from the trailing trim.
            keep = out.size();
            continue;
        }
        if (c == u'"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c == u';' && !inQuotes)
            break; // a comment
        out += c;
        ++i;
    }
    // A value with any quoted part is never trimmed at its end.
    if (!quoted) {
        qsizetype end = out.size();
        while (end > keep && (out[end - 1] == u' ' || out[end - 1] == u'\t'))
            --end;
        out.truncate(end);
    }
    // "@ByteArray(" has 11 characters and "@String(" has 8. chopped(1) removes the closing ")".
    if (out.startsWith(u'@') && out.endsWith(u')')) {
        if (out.startsWith(u"@ByteArray("_s))
            return out.mid(11).chopped(1);
        if (out.startsWith(u"@String("_s))
            return out.mid(8).chopped(1);
        if (out == u"@Invalid()"_s)
            return QString();
    }
    // Reached by "@@ByteArray(…)" too, since the checks above require the single-"@" prefixes.
    if (out.startsWith(u"@@"_s))
        return out.mid(1);
    return out;
}

} // namespace SettingsFormat
