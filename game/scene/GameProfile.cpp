#include "game/scene/GameProfile.h"

#include "engine/foundation/Buffer.h"
#include "engine/foundation/Common.h"
#include "engine/platform/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace Vell {

namespace {

int64_t RemainingBytes(const Buffer& in) {
    return std::max<int64_t>(0, (in.GetDataBitSize() - in.GetReadBitPos()) / 8);
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// A string as stored: its length may not run past the end of the file.
bool ReadStoredString(Buffer& in, std::string& text, std::string* error) {
    if (RemainingBytes(in) < 2) return Fail(error, "string length past the end of the file");
    const int length = in.ReadInt16();
    text.clear();
    if (length <= 0) return true;
    if (length > RemainingBytes(in)) return Fail(error, StrFormat("string of %d bytes past the end of the file", length));
    text.resize(static_cast<size_t>(length));
    in.ReadBytes(text.data(), length);
    return true;
}

// A count and that many strings, each handed to take as it is read. A count that does not fit the file (each string
// takes at least its two length bytes) is damage, but the strings that are there are still read, up to the first
// that cannot be: the names a damaged file still holds are kept.
template <typename Take>
bool ReadStrings(Buffer& in, std::string* error, Take take) {
    if (RemainingBytes(in) < 4) return Fail(error, "count past the end of the file");
    const int count = in.ReadInt32();
    const bool fits = count >= 0 && count <= RemainingBytes(in) / 2;
    std::string damage;
    for (int i = 0; count < 0 ? RemainingBytes(in) > 0 : i < count; ++i) {
        std::string name;
        if (!ReadStoredString(in, name, &damage)) break;
        take(std::move(name));
    }
    if (!fits) return Fail(error, StrFormat("count %d does not fit the file", count));
    return damage.empty() || Fail(error, damage);
}

// A file ends with its last name. Bytes after it are damage: zeros that a crash left in place of a file's beginning
// read as a count of none, with every name after them left over.
bool EndsAtLastName(const Buffer& in, std::string* error) {
    if (const int64_t left = RemainingBytes(in); left > 0)
        return Fail(error, StrFormat("%lld bytes after the last name", static_cast<long long>(left)));
    return true;
}

int Hundredths(double volume) {
    // Not-a-number fails both comparisons and is stored as silence.
    if (!(volume > 0)) return 0;
    if (volume >= 1) return 100;
    return static_cast<int>(std::lround(volume * 100));
}

double VolumeFromHundredths(int32_t value) { return std::clamp(value, 0, 100) / 100.0; }

} // namespace

void WritePlayerList(Buffer& out, const std::string& current, const std::vector<std::string>& players) {
    out.WriteString(current);
    out.WriteInt32(static_cast<int32_t>(players.size()));
    for (const std::string& name : players) out.WriteString(name);
}

bool ReadPlayerList(Buffer& in, std::string& current, std::vector<std::string>& players, std::string* error) {
    players.clear();
    if (!ReadStoredString(in, current, error)) return false;
    return ReadStrings(in, error, [&](std::string name) { players.push_back(std::move(name)); }) &&
           EndsAtLastName(in, error);
}

bool CanBePlayerName(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20;
    });
}

void WriteSaveSet(Buffer& out, const std::set<std::string>& saveSet) {
    out.WriteInt32(static_cast<int32_t>(saveSet.size()));
    for (const std::string& name : saveSet) out.WriteString(name);
}

bool ReadSaveSet(Buffer& in, std::set<std::string>& saveSet, std::string* error) {
    saveSet.clear();
    return ReadStrings(in, error, [&](std::string name) { saveSet.insert(std::move(name)); }) &&
           EndsAtLastName(in, error);
}

void WriteOptions(Buffer& out, const GameOptions& options) {
    out.WriteInt32(Hundredths(options.mMusicVolume));
    out.WriteInt32(Hundredths(options.mSfxVolume));
    out.WriteInt32(Hundredths(options.mAmbientVolume));
    out.WriteBool(options.mCustomCursors);
    out.WriteBool(options.mMuted);
    out.WriteBool(options.mFullScreen);
    out.WriteInt32(options.mWindowX);
    out.WriteInt32(options.mWindowY);
    out.WriteInt32(0);
    out.WriteBool(options.mWaitForVSync);
    out.WriteInt32(0);
}

bool ReadOptions(Buffer& in, GameOptions& options, std::string* error) {
    if (RemainingBytes(in) != kOptionsFileSize)
        return Fail(error, StrFormat("options file of %lld bytes, not %d", static_cast<long long>(RemainingBytes(in)), kOptionsFileSize));
    options.mMusicVolume = VolumeFromHundredths(in.ReadInt32());
    options.mSfxVolume = VolumeFromHundredths(in.ReadInt32());
    options.mAmbientVolume = VolumeFromHundredths(in.ReadInt32());
    options.mCustomCursors = in.ReadBool();
    options.mMuted = in.ReadBool();
    options.mFullScreen = in.ReadBool();
    options.mWindowX = in.ReadInt32();
    options.mWindowY = in.ReadInt32();
    in.ReadInt32();
    options.mWaitForVSync = in.ReadBool();
    in.ReadInt32();
    return true;
}

namespace {

constexpr struct { char mFrom; char mTo; } kEscapes[] = {
    {'\\', 's'}, {'/', 'b'}, {':', 'c'}, {'*', 'm'}, {'?', 'q'}, {'"', 'w'}, {'<', 'l'}, {'>', 'g'},
    {'|', 'i'},  {'@', 'a'}, {'!', 'o'}, {'#', 'r'}, {'$', 'u'}, {'%', 'p'}, {'^', 'h'}, {'~', 't'},
    {'&', 'n'},  {'(', 'j'}, {')', 'k'}, {'+', 'x'}, {';', 'z'}, {'\'', 'v'}, {'.', 'f'}, {',', 'y'},
};

std::string FolderName(const std::string& name, bool utf8) {
    if (name.empty()) return "_e";
    // One piece per character, so that a cut never splits an escape.
    std::vector<std::string> pieces;
    pieces.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        std::string piece;
        if (c == '_') {
            piece = "__";
        } else if (byte < 0x20 || byte == 0x7F) {
            piece = StrFormat("_%02X", byte);
        } else if (byte >= 0x80) {
            // Names are held in the engine's code page; the file system takes UTF-8.
            piece = utf8 ? Utf8From1252(std::string(1, c)) : std::string(1, c);
        } else {
            piece = StringToUpper(std::string(1, c));
            for (const auto& e : kEscapes)
                if (c == e.mFrom) piece = {'_', e.mTo};
        }
        pieces.push_back(std::move(piece));
    }
    std::string folder;
    for (const std::string& piece : pieces) folder += piece;
    if (folder.size() <= kMaxFolderNameLength) return folder;

    // "_~" never comes out of the escapes above ('~' itself is "_t"), so a cut name cannot meet a whole one.
    uint32_t hash = 2166136261u;
    for (unsigned char c : folder) hash = (hash ^ c) * 16777619u;
    const std::string mark = StrFormat("_~%08X", hash);
    std::string cut;
    for (const std::string& piece : pieces) {
        if (cut.size() + piece.size() + mark.size() > kMaxFolderNameLength) break;
        cut += piece;
    }
    return cut + mark;
}

} // namespace

std::string ProfileFolderName(const std::string& name) { return FolderName(name, true); }

std::string CodePageProfileFolderName(const std::string& name) { return FolderName(name, false); }

bool PlayerNameFromFolder(const std::string& folder, std::string& name) {
    name.clear();
    std::string utf8;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] != '_') {
            utf8 += folder[i];
            continue;
        }
        if (++i == folder.size()) return false;
        const char c = folder[i];
        if (c == '_') {
            utf8 += '_';
        } else if (std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c))) {
            if (i + 1 == folder.size()) return false;
            utf8 += static_cast<char>(std::stoi(folder.substr(i, 2), nullptr, 16));
            ++i;
        } else {
            const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const auto& x) { return x.mTo == c; });
            if (e == std::end(kEscapes)) return false;
            utf8 += e->mFrom;
        }
    }
    name = Utf8To1252(utf8);
    // Only a name that leads back to this very folder is its player's: a cut name, an older folder or a folder of
    // some other making is not read as one.
    return !name.empty() && ProfileFolderName(name) == folder;
}

} // namespace Vell
