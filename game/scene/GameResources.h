#pragma once
// The shared fonts and pictures the game code reads by id, bound once after their resource group has loaded. The
// groups stay loaded until the application ends, so the pointers stay good for the whole run.
#include <array>
#include <string>

namespace Vell {

class Font;
class Image;
class ResourceManager;

constexpr int kGameCursorKinds = 14;

struct GameResources {
    // "Common"
    Font* mFontDefault = nullptr;                   // FONT_DEFAULT
    Font* mFontEditLarge = nullptr;                 // FONT_EDT_L
    Font* mFontEditSmall = nullptr;                 // FONT_EDT_S
    std::array<Font*, 17> mGameFonts{};             // FONT_GAME_1 .. FONT_GAME_16 at their number; 0 unused
    Font* mFontHighlight = nullptr;                 // FONT_HIGHLIGHT
    Image* mImage404 = nullptr;                     // IMAGE_404
    std::array<Image*, kGameCursorKinds> mCursors{};    // IMAGE_CUR_0 .. IMAGE_CUR_13
    std::array<Image*, kGameCursorKinds> mCursorAnis{}; // IMAGE_CUR_0_ANI .. IMAGE_CUR_13_ANI
    Image* mCursorCopy = nullptr;                   // IMAGE_CUR_COPY
    // "Interface"
    Image* mCandy = nullptr;                        // IMAGE_CANDY
};

// Bind every id of its group, in byte order of the names; a missing id ends the binding with false and the
// manager's (or the lookup's) text in error.
bool ExtractCommonResources(ResourceManager& manager, GameResources& out, std::string& error);
bool ExtractInterfaceResources(ResourceManager& manager, GameResources& out, std::string& error);

} // namespace Vell
