/*
 * Gives a font's fallback behaviour: strings measure zero, kerning is ignored, nothing is drawn,
 * and CharWidth follows StringWidth.
 */
#include "engine/graphics/Font.h"

namespace Vell {

int Font::StringWidth(const std::string&) { return 0; }

int Font::CharWidth(char ch) { return StringWidth(std::string(1, ch)); }

int Font::CharWidthKerned(char ch, char) { return CharWidth(ch); }

void Font::DrawString(Graphics*, int, int, const std::string&, const Color&, const Rect&) {}

} // namespace Vell
