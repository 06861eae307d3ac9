/*
 * Fills the caller's GameResources from the resource manager. Each extract function builds a list
 * that pairs an id with the address of the field to fill, and Bind looks the ids up one by one and
 * writes through those addresses. A failed lookup arrives as an exception and leaves as false with
 * a text.
 */
#include "game/scene/GameResources.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/ResourceManager.h"
#include "engine/graphics/SharedImage.h"
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Vell {

namespace {

// One of the two targets must be set: Bind tests mFont and otherwise writes through mImage without
// a check.
struct Binding {
    std::string mId;
    Font** mFont = nullptr;
    Image** mImage = nullptr;
};

bool Bind(ResourceManager& manager, std::vector<Binding> bindings, std::string& error) {
    // Byte order puts FONT_GAME_10 ahead of FONT_GAME_2; it decides which of several missing ids
    // is reported. Fields bound before the failure keep their pointers.
    std::sort(bindings.begin(), bindings.end(), [](const Binding& a, const Binding& b) { return a.mId < b.mId; });
    try {
        for (const Binding& b : bindings) {
            if (b.mFont) *b.mFont = manager.GetFontThrow(b.mId);
            else *b.mImage = manager.GetImageThrow(b.mId).GetImage();
        }
    } catch (const ResourceManagerException& e) {
        error = manager.GetErrorText().empty() ? e.what() : manager.GetErrorText();
        return false;
    }
    return true;
}

} // namespace

bool ExtractCommonResources(ResourceManager& manager, GameResources& out, std::string& error) {
    std::vector<Binding> b = {{"FONT_DEFAULT", &out.mFontDefault, nullptr},
                              {"FONT_EDT_L", &out.mFontEditLarge, nullptr},
                              {"FONT_EDT_S", &out.mFontEditSmall, nullptr},
                              {"FONT_HIGHLIGHT", &out.mFontHighlight, nullptr},
                              {"IMAGE_404", nullptr, &out.mImage404},
                              {"IMAGE_CUR_COPY", nullptr, &out.mCursorCopy}};
    // The number is the index, so slot 0 stays null.
    for (int k = 1; k <= 16; ++k) b.push_back({StrFormat("FONT_GAME_%d", k), &out.mGameFonts[size_t(k)], nullptr});
    for (int k = 0; k < kGameCursorKinds; ++k) {
        b.push_back({StrFormat("IMAGE_CUR_%d", k), nullptr, &out.mCursors[size_t(k)]});
        b.push_back({StrFormat("IMAGE_CUR_%d_ANI", k), nullptr, &out.mCursorAnis[size_t(k)]});
    }
    return Bind(manager, std::move(b), error);
}

bool ExtractInterfaceResources(ResourceManager& manager, GameResources& out, std::string& error) {
    return Bind(manager, {{"IMAGE_CANDY", nullptr, &out.mCandy}}, error);
}

} // namespace Vell
