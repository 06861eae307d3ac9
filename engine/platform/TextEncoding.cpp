/*
 * Converts text between Windows-1252 and UTF-8 by way of single code points, and upper-cases
 * code-page bytes. Both directions share one 32-entry table, read by index going out and searched
 * by value coming back, so the two cannot drift apart.
 */
#include "engine/platform/TextEncoding.h"

namespace Vell {

namespace {

// 0x80..0x9F, the only range where the code page differs from Latin-1.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form written, enough up to 0xFFFF and so for every code-page
// character. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at pos; returns the code point and advances, or returns -1 and skips one byte.
long DecodeUtf8(const std::string& s, size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // Rejects a continuation byte or invalid lead, and a sequence cut off by the end of the
    // string, before any later byte is read.
    if (extra < 0 || pos + extra >= s.size()) {
        ++pos;
        return -1;
    }
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    long cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) {
            // Skips the lead alone, so the byte that broke the sequence can still start a
            // character of its own.
            ++pos;
            return -1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

} // namespace

char32_t CodePointFrom1252(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

int CodePointTo1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    // The unassigned bytes hold their own value in the table, so 0x81 is found here and comes back
    // as 0x81.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == cp) return 0x80 + i;
    return -1;
}

char UpperCase1252(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Capitals lie 0x20 lower in both ranges: 0xE9 becomes 0xC9.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
        return static_cast<char>(byte - 0x20);
    switch (byte) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: return c;
    }
}

std::string Utf8From1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned loop variable keeps bytes from 0x80 up from turning negative where char is
    // signed.
    for (unsigned char c : text) AppendUtf8(out, CodePointFrom1252(c));
    return out;
}

std::string Utf8To1252(const std::string& text) {
    std::string out;
    for (size_t pos = 0; pos < text.size();) {
        const long cp = DecodeUtf8(text, pos);
        // DecodeUtf8 has already moved pos on, so the loop still ends.
        if (cp < 0) continue;
        const int byte = CodePointTo1252(static_cast<char32_t>(cp));
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

} // namespace Vell
