// resdump FILE: lists the groups of a resource manifest with their records in file order, or prints the first
// error of the manifest with its line.
#include <cstdio>
#include <string>

#include "engine/foundation/ResourceManager.h"
#include "engine/foundation/StandaloneResourceHost.h"
#include "tools/ToolArgs.h"

namespace {

// Builds one line from type, id and quoted path, then adds details that differ from the plain
// case, so a short line means nothing special was set.
std::string Describe(const Vell::ResourceManager::BaseRes* res) {
    using RM = Vell::ResourceManager;
    // Indexed by the resource type, so the order must match the values of the enum; a new type
    // needs a word here and a branch below, or it would be treated as a font.
    static const char* const kTypes[] = {"image", "sound", "font"};
    std::string line = std::string(kTypes[res->mResType]) + " " + res->mId + " \"" + res->mPath + "\"";
    if (res->mFromProgram) line += " program";
    if (res->mResType == RM::ResType_Image) {
        auto* image = static_cast<const RM::ImageRes*>(res);
        // A single cel is left out; 2 rows and 5 columns add " cels=2x5".
        if (image->mRows != 1 || image->mCols != 1)
            line += " cels=" + std::to_string(image->mRows) + "x" + std::to_string(image->mCols);
        if (!image->mAlphaImage.empty()) line += " alpha=\"" + image->mAlphaImage + "\"";
        if (!image->mAlphaGrid.empty()) line += " alphagrid=\"" + image->mAlphaGrid + "\"";
        if (image->mAnimation.mAnimType != Vell::ImageAnimation::ANIM_NONE)
            line += " anim=" + std::to_string(image->mAnimation.mAnimType) + " frames=" +
                    std::to_string(image->mAnimation.mNumFrames);
    } else if (res->mResType == RM::ResType_Sound) {
        auto* sound = static_cast<const RM::SoundRes*>(res);
        // A negative volume counts as not given and is left out, while 0 is printed.
        if (sound->mVolume >= 0) line += " volume=" + std::to_string(sound->mVolume);
        if (sound->mPanning != 0) line += " pan=" + std::to_string(sound->mPanning);
    } else {
        auto* font = static_cast<const RM::FontRes*>(res);
        // The point size is printed for system fonts alone.
        if (font->mSysFont) line += " system size=" + std::to_string(font->mPointSize);
        if (!font->mImagePath.empty()) line += " image=\"" + font->mImagePath + "\"";
        if (!font->mTags.empty()) line += " tags=\"" + font->mTags + "\"";
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    // A negative status means the arguments fit and the run goes on; anything else is the exit
    // status.
    if (const int status = ToolArgs::Check(argc, argv, "resdump FILE", argc == 2); status >= 0) return status;
    Vell::StandaloneResourceHost host;
    Vell::ResourceManager manager(&host);
    // The whole manifest is parsed before any group is printed, so a manifest with an error gives
    // just the error text and no partial list.
    if (!manager.ParseResourcesFile(argv[1])) {
        std::fprintf(stderr, "%s\n", manager.GetErrorText().c_str());
        return 1;
    }
    for (const auto& [group, list] : manager.GetGroupMap()) {
        std::printf("group %s: %zu\n", group.c_str(), list.size());
        for (const auto* res : list) std::printf("  %s\n", Describe(res).c_str());
    }
    return 0;
}
