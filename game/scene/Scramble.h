#pragma once
// The game's own byte scramble. A data file may ship as a scrambled twin (".xml" as ".xmx", ".scr" as ".scx") whose
// byte i is the plain byte combined by exclusive or with (c x (i + 1)) mod 256 and with byte (i + 1) mod 4 of a
// four-byte key. The operation is its own inverse. Twins are always undone in memory: a plain copy written beside the
// data would outlive an updated twin, and installs are read-only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Vell {

class Buffer;
class VellAppBase;

using ScrambleKey = std::array<uint8_t, 4>;

// Build constants shared by the game and the tool that makes the twins.
constexpr ScrambleKey kScrambleKey = {0x5B, 0xC4, 0x1E, 0x97};
constexpr uint8_t kScrambleStep = 0x3D;

// Scrambles or unscrambles in place (the same operation). The running byte starts over at the first byte given.
void ScrambleBytes(uint8_t* data, size_t size, const ScrambleKey& key = kScrambleKey);
void ScrambleBytes(std::vector<uint8_t>& data, const ScrambleKey& key = kScrambleKey);
// Undoes the scramble over the bytes of a buffer in place.
void DescrambleBuffer(Buffer& buffer, const ScrambleKey& key = kScrambleKey);

// The scrambled twin's name of a plain data name (".xml" -> ".xmx", ".scr" -> ".scx", letter case of the rest
// kept); "" for a name that has no twin.
std::string ScrambledTwinName(const std::string& plainName);

// Reads a scrambled file through the archive-aware file layer (through the application's demo-synchronised read
// when an application is given) and returns its plain bytes. False, with out emptied, when the file is missing or
// cannot be read: a missing twin is never taken as an empty file. Only the first limit bytes are read (the scramble
// runs from the first byte, so they unscramble alone).
bool ReadDescrambledFile(const std::string& path, std::vector<uint8_t>& out, VellAppBase* app = nullptr,
                         const ScrambleKey& key = kScrambleKey,
                         size_t limit = std::numeric_limits<size_t>::max());

// Reads a data file in its plain form when that exists, else its scrambled twin unscrambled. usedName receives the
// name actually read. False when neither can be read.
bool ReadPlainOrTwin(const std::string& plainName, std::vector<uint8_t>& out, VellAppBase* app = nullptr,
                     std::string* usedName = nullptr, const ScrambleKey& key = kScrambleKey);

} // namespace Vell
