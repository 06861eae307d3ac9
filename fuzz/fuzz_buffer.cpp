// Reads arbitrary bit streams through every Buffer reader, then writes fields chosen by the input and checks that
// they read back unchanged.
#include "engine/foundation/Buffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vell;

namespace {

void ReadAnything(const uint8_t* data, size_t size) {
    Buffer buffer;
    buffer.SetData(data, static_cast<int>(size));
    size_t op = 0;
    // A zero-width read may leave the position where it was, so the cap of 4096 steps is what
    // guarantees the loop ends.
    while (!buffer.AtEnd() && op < 4096) {
        const uint8_t choice = data[op++ % size];
        switch (choice % 7) {
        // Here the choice is a multiple of 7, so its quotient gives a width from 0 to 32: 21 asks
        // for 3 bits, with the flag set because 21 is odd.
        case 0: buffer.ReadBits(choice / 7 % 33, choice & 1); break;
        case 1: buffer.ReadByte(); break;
        case 2: buffer.ReadString(); break;
        case 3: buffer.ReadLine(); break;
        case 4: buffer.ReadInt16(); break;
        case 5: buffer.ReadInt32(); break;
        default: buffer.ReadBits(1, false); break;
        }
    }
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void WriteAndReadBack(const uint8_t* data, size_t size) {
    Buffer buffer;
    for (size_t i = 0; i + 2 < size; i += 3) {
        const int bits = data[i] % 33;
        const int value = data[i + 1] | (data[i + 2] << 8);
        if (data[i] & 0x80) buffer.WriteString(std::string(static_cast<size_t>(value % 300), 'q'));
        else buffer.WriteBits(value, bits);
    }
    // Fields are derived again from the same triples in the same order; both loops must change
    // together.
    for (size_t i = 0; i + 2 < size; i += 3) {
        const int bits = data[i] % 33;
        const int value = data[i + 1] | (data[i + 2] << 8);
        if (data[i] & 0x80) {
            Check(buffer.ReadString().size() == static_cast<size_t>(value % 300));
        } else {
            // Shifting a 32-bit value by 32 is undefined, so full width has its own case. With 5
            // bits, 0x1234 must come back as 0x14.
            const uint32_t mask = bits >= 32 ? ~0u : ((1u << bits) - 1u);
            Check(static_cast<uint32_t>(buffer.ReadBits(bits, false)) == (static_cast<uint32_t>(value) & mask));
        }
    }
    Check(buffer.AtEnd());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The modulo by size in ReadAnything needs a non-empty input.
    if (size == 0) return 0;
    ReadAnything(data, size);
    WriteAndReadBack(data, size);
    return 0;
}
