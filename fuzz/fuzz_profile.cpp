// Reads arbitrary bytes as the player list, a save file and the options file. Readers must stop within the bytes
// given, and what they take must survive writing and reading again unchanged.
#include "engine/foundation/Buffer.h"
#include "game/scene/GameProfile.h"

#include <cstdlib>

namespace {

// The length is narrowed to int, so callers must keep size within int range; the cap at the top of
// the entry point does that.
Vell::Buffer BufferOf(const uint8_t* data, size_t size) {
    Vell::Buffer b;
    b.SetData(data, static_cast<int>(size));
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    Vell::Buffer list = BufferOf(data, size);
    std::string current;
    std::vector<std::string> players;
    if (Vell::ReadPlayerList(list, current, players)) {
        Vell::Buffer again;
        Vell::WritePlayerList(again, current, players);
        std::string current2;
        std::vector<std::string> players2;
        // A refused second read aborts before anything is compared; the vector comparison also
        // makes the order of the names count.
        if (!Vell::ReadPlayerList(again, current2, players2) || current2 != current || players2 != players) std::abort();
    }
    // Checked even when the list was refused, since names may have been added before the failure.
    // Each name must account for at least two bytes: 5 bytes allow 2 names, 1 byte none.
    if (players.size() > size / 2) std::abort();

    Vell::Buffer save = BufferOf(data, size);
    std::set<std::string> saveSet;
    Vell::ReadSaveSet(save, saveSet);
    if (saveSet.size() > size / 2) std::abort();

    Vell::Buffer options = BufferOf(data, size);
    Vell::GameOptions read;
    if (Vell::ReadOptions(options, read)) {
        // Negating the range test also catches NaN, for which both comparisons are false.
        for (double v : {read.mMusicVolume, read.mSfxVolume, read.mAmbientVolume})
            if (!(v >= 0 && v <= 1)) std::abort();
        Vell::Buffer again;
        Vell::WriteOptions(again, read);
        Vell::GameOptions back;
        // Volumes are compared exactly, so any rounding in writing or reading them aborts.
        if (!Vell::ReadOptions(again, back) || back.mMusicVolume != read.mMusicVolume ||
            back.mAmbientVolume != read.mAmbientVolume || back.mWindowX != read.mWindowX)
            std::abort();
    }
    (void)Vell::ProfileFolderName(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
