#pragma once
// The per-user files of the game, in the application-data folder: the player list "players.lst", each player's
// "players/<folder>/save.dat" with the script's persistent names, and "options.bin" with the engine settings. Integers
// are 32 bits low byte first, a bool one byte, a string a 16-bit length and its bytes. Readers take nothing beyond
// what the file holds and say why they stopped.
#include <set>
#include <string>
#include <vector>

namespace Vell {

class Buffer;

constexpr char kPlayerListFile[] = "players.lst";
constexpr char kOptionsFile[] = "options.bin";
constexpr char kPlayersFolder[] = "players/";
constexpr char kSaveFile[] = "save.dat";
constexpr int kOptionsFileSize = 32;
// The longest folder name the file systems we run on accept, in bytes.
constexpr size_t kMaxFolderNameLength = 255;

void WritePlayerList(Buffer& out, const std::string& current, const std::vector<std::string>& players);
// On a file that ends early, current and players hold what was read before the fault. Bytes after the last name are
// a fault too.
bool ReadPlayerList(Buffer& in, std::string& current, std::vector<std::string>& players, std::string* error = nullptr);
// A name that a player can have, read back from the player list or a folder. Every name gets a folder (one too long
// for a folder name is cut and marked), so only what no typing, no script and no earlier version gives is refused:
// an empty name, and one holding a control character below 32, which only damage leaves. DEL (127) was once typed,
// and names longer than the name entry takes come from scripts and from configurations that allowed them.
bool CanBePlayerName(const std::string& name);

// The names in ascending byte order (the set's own order).
void WriteSaveSet(Buffer& out, const std::set<std::string>& saveSet);
// Replaces the set's contents; on a damaged file the set holds the names read before the fault. Bytes after the last
// name are a fault too: only a zero count with nothing after it is an empty save.
bool ReadSaveSet(Buffer& in, std::set<std::string>& saveSet, std::string* error = nullptr);

struct GameOptions {
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mAmbientVolume = 1.0;
    bool mCustomCursors = false;
    bool mMuted = false;
    bool mFullScreen = false;
    int mWindowX = -1;
    int mWindowY = -1;
    bool mWaitForVSync = false;
};

// Volumes are stored in hundredths, rounded to the nearest, after clamping to 0..1, so that a volume read from the
// file is written back unchanged.
void WriteOptions(Buffer& out, const GameOptions& options);
// Takes nothing from a file of another size; volumes read are clamped to 0..1.
bool ReadOptions(Buffer& in, GameOptions& options, std::string* error = nullptr);

// The folder under "players/" that holds a player's save, in UTF-8 (the name itself is in the engine's code page).
// Letters fold to upper case (ASCII only, whatever the locale), as player names are compared; characters that file
// names cannot hold or that could walk out of the folder are escaped ('_' as "__", '\' as "_s", '.' as "_f", ...;
// control characters as '_' and two hex digits; an empty name as "_e"). A name too long for a folder name is cut and
// marked with a hash of the whole, so that two long names that share a beginning keep apart.
std::string ProfileFolderName(const std::string& name);
// The same folder as earlier versions named it, with the code page's bytes as they stand: their saves are still read.
std::string CodePageProfileFolderName(const std::string& name);
// The player name a folder under "players/" was made from, letters in upper case as the folder holds them; false
// when the folder's name is not one that ProfileFolderName gives.
bool PlayerNameFromFolder(const std::string& folder, std::string& name);

} // namespace Vell
