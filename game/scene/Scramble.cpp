/*
 * Undoes and applies the byte scramble, and finds and reads data files that come plain or
 * scrambled. ReadPlainOrTwin looks for the plain name first and, failing that, builds the twin's
 * name and reads it through ReadDescrambledFile. The two file helpers go through the application
 * when one is given and through the pak layer otherwise, so a caller must pass the same
 * application throughout to look in one place.
 */
#include "game/scene/Scramble.h"

#include "engine/app/VellAppBase.h"
#include "engine/foundation/Buffer.h"
#include "engine/foundation/PakInterface.h"

namespace Vell {

void ScrambleBytes(uint8_t* data, size_t size, const ScrambleKey& key) {
    uint8_t running = 0;
    for (size_t i = 0; i < size; ++i) {
        // The cast keeps the running byte within 0 to 255: at the fifth byte 5 x 0x3D is 0x131,
        // which wraps to 0x31.
        running = static_cast<uint8_t>(running + kScrambleStep);
        data[i] ^= running ^ key[(i + 1) % 4];
    }
}

void ScrambleBytes(std::vector<uint8_t>& data, const ScrambleKey& key) { ScrambleBytes(data.data(), data.size(), key); }

void DescrambleBuffer(Buffer& buffer, const ScrambleKey& key) {
    const uint8_t* bytes = buffer.GetData();
    // The bytes are copied out because Clear runs before SetData, and the pointer belongs to the
    // buffer being emptied.
    std::vector<uint8_t> plain(bytes, bytes + buffer.GetByteSize());
    ScrambleBytes(plain, key);
    buffer.Clear();
    buffer.SetData(plain.data(), static_cast<int>(plain.size()));
}

std::string ScrambledTwinName(const std::string& plainName) {
    if (plainName.size() < 4) return {};
    const size_t dot = plainName.size() - 4;
    if (plainName[dot] != '.') return {};
    std::string ext = plainName.substr(dot + 1);
    for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    const bool upper = plainName[dot + 3] >= 'A' && plainName[dot + 3] <= 'Z';
    if (ext != "xml" && ext != "scr") return {};
    std::string twin = plainName;
    // The replaced last letter follows its own case: "Map.XML" gives "Map.XMX", "a.scr" gives
    // "a.scx".
    twin[dot + 3] = upper ? 'X' : 'x';
    return twin;
}

// The bytes of a data file, through the application's demo-synchronised operations when there is one.
static bool ReadDataFile(const std::string& path, std::vector<uint8_t>& out, VellAppBase* app,
                         size_t limit = std::numeric_limits<size_t>::max()) {
    out.clear();
    if (app == nullptr) return PakReadFileUpTo(path, out, limit);
    Buffer buffer;
    if (!app->ReadBufferFromFile(path, buffer, false, limit)) return false;
    const uint8_t* bytes = buffer.GetData();
    out.assign(bytes, bytes + buffer.GetByteSize());
    return true;
}

static bool DataFileExists(const std::string& path, VellAppBase* app) {
    if (app != nullptr) return app->FileExists(path);
    PakFile* file = PakOpen(path.c_str(), "rb");
    if (file) PakClose(file);
    return file != nullptr;
}

bool ReadDescrambledFile(const std::string& path, std::vector<uint8_t>& out, VellAppBase* app,
                         const ScrambleKey& key, size_t limit) {
    if (!ReadDataFile(path, out, app, limit)) return false;
    ScrambleBytes(out, key);
    return true;
}

bool ReadPlainOrTwin(const std::string& plainName, std::vector<uint8_t>& out, VellAppBase* app,
                     std::string* usedName, const ScrambleKey& key) {
    // Existence decides, not a successful read: a plain file that is there but cannot be read
    // gives false without trying the twin.
    if (DataFileExists(plainName, app)) {
        if (usedName) *usedName = plainName;
        return ReadDataFile(plainName, out, app);
    }
    const std::string twin = ScrambledTwinName(plainName);
    if (usedName) *usedName = twin;
    out.clear();
    return !twin.empty() && ReadDescrambledFile(twin, out, app, key);
}

} // namespace Vell
