#pragma once
// Narrow strings inside the engine are Windows-1252 bytes, as the game's data files are; the outside world
// (window titles, clipboard, text input, user file names) speaks UTF-8. These convert at that edge.
#include <string>

namespace Vell {

// Code point of one Windows-1252 byte (the five unassigned bytes map to themselves).
char32_t CodePointFrom1252(unsigned char byte);
// Windows-1252 byte of a code point, or -1 when the code page has none.
int CodePointTo1252(char32_t codePoint);

// The upper-case form of a code-page byte: a-z, the accented small letters 0xE0..0xFE (but 0xF7, the division
// sign) and the four pairs that live elsewhere (0x9A, 0x9C, 0x9E, 0xFF); every other byte is itself. Letters
// without a capital in the code page (0xDF, 0xB5) stay as they are. This, not the C library's locale-dependent
// toupper, is the one upper-casing of game text.
char UpperCase1252(char c);

std::string Utf8From1252(const std::string& text);
// Characters the code page lacks become '?'; malformed UTF-8 sequences are skipped byte by byte.
std::string Utf8To1252(const std::string& text);

} // namespace Vell
