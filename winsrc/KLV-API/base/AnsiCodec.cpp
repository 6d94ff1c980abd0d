/*
 * Converts between UTF-16 text and single bytes. Bytes below 0x80 and from 0xA0 up map to the code
 * point of the same value, and bytes 0x80 to 0x9F go through the kHigh table. Encoding is the
 * reverse lookup and fails at the first code unit that has no byte.
 */
#include "AnsiCodec.h"

namespace {

// 0x80..0x9F; the five bytes Windows leaves undefined map to the control character of the
// same value, as the system's own conversion does, so every byte reads and writes back.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int encodeChar(char16_t c)
{
    // For example, 0x41 and 0xE9 pass through unchanged, while 0x0100 falls through to the table
    // search.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // Each 16-bit unit is looked up alone, so a surrogate pair never encodes.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

QString AnsiCodec::decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = src[i];
        dst[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

bool AnsiCodec::encode(QStringView text, QByteArray& out, qsizetype* badPosition)
{
    // There is one byte per code unit; empty text gives an empty array and true.
    out.resize(text.size());
    char* dst = out.data();
    const char16_t* src = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = encodeChar(src[i]);
        if (b < 0) {
            if (badPosition)
                *badPosition = i;
            return false;
        }
        dst[i] = char(b);
    }
    return true;
}

bool AnsiCodec::canEncode(QStringView text)
{
    for (QChar c : text) {
        if (encodeChar(c.unicode()) < 0)
            return false;
    }
    return true;
}
