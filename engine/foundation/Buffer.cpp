/*
 * Packs values into a byte array at bit granularity and reads them back, with separate bit
 * positions for writing and reading. Bits fill each byte from the lowest up, so multi-byte
 * integers come out little-endian, and fields need no byte alignment. Most writes go through
 * WriteBits, which has GrowTo extend the array with zeros and then ORs the field in. Nothing in
 * the data marks field types or widths, so reads must follow the order and sizes of the writes.
 * Reading past the end yields zeros rather than an error.
 */
#include "engine/foundation/Buffer.h"

#include <algorithm>

namespace Vell {

void Buffer::Clear() {
    mData.clear();
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

// Neither position moves: the next read continues at the old bit offset within the new bytes, and
// Clear is what returns both to zero. A negative count empties the data.
void Buffer::SetData(const void* bytes, int count) {
    count = std::max(count, 0);
    const auto* from = static_cast<const uint8_t*>(bytes);
    mData.assign(from, from + count);
    mDataBitSize = int64_t{count} * 8;
}

// Moves the write position to bitPos; the array only ever grows here, and new bytes must be zero
// because WriteBits ORs into them.
void Buffer::GrowTo(int64_t bitPos) {
    size_t bytes = (static_cast<size_t>(bitPos) + 7) / 8;
    if (mData.size() < bytes) mData.resize(bytes, 0);
    mWriteBitPos = bitPos;
    mDataBitSize = std::max(mDataBitSize, bitPos);
}

void Buffer::WriteByte(uint8_t value) { WriteBits(value, 8); }

void Buffer::WriteBits(int value, int bitCount) {
    if (bitCount <= 0) return;
    const int64_t start = mWriteBitPos;
    GrowTo(start + bitCount);
    // Bits of the field past the int's 32 are zero; the bytes they land in are already zero.
    uint64_t bits = static_cast<uint32_t>(value);
    if (bitCount < 32) bits &= (1ull << bitCount) - 1;
    size_t index = static_cast<size_t>(start) / 8;
    // Up to 7 bits of offset plus 32 of value need more than 32 bits, hence the 64-bit type.
    // Writing 5 in 3 bits at position 6 gives 5 << 6 = 0x140: 0x40 is ORed into the first byte,
    // keeping its lower six bits, and 0x01 goes into the next.
    uint64_t shifted = bits << (start & 7);
    for (int left = std::min(bitCount, 32) + (start & 7); left > 0; left -= 8, shifted >>= 8)
        mData[index++] |= static_cast<uint8_t>(shifted);
}

void Buffer::WriteInt16(int16_t value) { WriteBits(static_cast<uint16_t>(value), 16); }

void Buffer::WriteInt32(int32_t value) { WriteBits(value, 32); }

void Buffer::WriteString(const std::string& text) {
    const int length = static_cast<int>(std::min<size_t>(text.size(), kMaxStringLength));
    WriteInt16(static_cast<int16_t>(length));
    WriteBytes(text.data(), length);
}

void Buffer::WriteLine(const std::string& text) {
    WriteBytes(text.data(), static_cast<int>(text.size()));
    WriteByte('\r');
    WriteByte('\n');
}

void Buffer::WriteBytes(const void* bytes, int count) {
    const auto* from = static_cast<const uint8_t*>(bytes);
    if ((mWriteBitPos & 7) == 0 && count > 0) {
        // Aligned: one append instead of count single bytes; the layout is the same.
        const int64_t start = mWriteBitPos;
        GrowTo(start + int64_t{count} * 8);
        std::copy(from, from + count, mData.begin() + start / 8);
        return;
    }
    for (int i = 0; i < count; ++i) WriteByte(from[i]);
}

// At the end it returns 0 without moving the position, so callers cannot tell this from a stored
// zero byte.
uint8_t Buffer::ReadByte() {
    const int64_t r = mReadBitPos;
    const size_t n = mData.size();
    // No whole byte left (at an unaligned position the partial last byte does not make one).
    if ((static_cast<size_t>(r) + 7) / 8 >= n) return 0;
    const size_t index = static_cast<size_t>(r) / 8;
    const int shift = r & 7;
    uint8_t value = shift == 0 ? mData[index]
                               : static_cast<uint8_t>((mData[index] >> shift) | (mData[index + 1] << (8 - shift)));
    mReadBitPos += 8;
    return value;
}

int Buffer::ReadBits(int bitCount, bool signExtend) {
    if (bitCount <= 0) return 0;
    // Bits past the end of the data are absent: only those that exist are taken.
    const uint64_t totalBits = static_cast<uint64_t>(mData.size()) * 8;
    const uint64_t r = static_cast<uint64_t>(mReadBitPos);
    const int available = r >= totalBits ? 0 : static_cast<int>(std::min<uint64_t>(bitCount, totalBits - r));
    // A SetData that shrank the data may have left the read position past its end: nothing is there to take.
    if (available == 0) return 0;
    const int taken = std::min(available, 32);
    uint64_t gathered = 0;
    const size_t index = static_cast<size_t>(r / 8);
    const int shift = static_cast<int>(r & 7);
    // A 32-bit field at offset 7 spans five bytes.
    for (int j = 0; j * 8 < taken + shift; ++j) gathered |= static_cast<uint64_t>(mData[index + j]) << (8 * j);
    uint32_t value = static_cast<uint32_t>((gathered >> shift) & ((1ull << taken) - 1));
    mReadBitPos += available;
    const int64_t lastIndex = mReadBitPos - 1;
    const int lastBit = (mData[static_cast<size_t>(lastIndex) / 8] >> (lastIndex & 7)) & 1;
    // The last bit read is the sign: 4 bits holding 13 (1101) become -3. The width check avoids a
    // shift by 32 or more, which is undefined.
    if (signExtend && lastBit && bitCount < 32) value |= ~0u << bitCount;
    return static_cast<int>(value);
}

int16_t Buffer::ReadInt16() {
    const uint16_t low = ReadByte();
    const uint16_t high = ReadByte();
    return static_cast<int16_t>(low | (high << 8));
}

int32_t Buffer::ReadInt32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return static_cast<int32_t>(value);
}

std::string Buffer::ReadString() {
    const int length = ReadInt16();
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    ReadBytes(text.data(), length);
    return text;
}

// Drops every carriage return, and ends at a newline or a zero byte; the 0 that ReadByte gives at
// the end of the data therefore also ends the loop.
std::string Buffer::ReadLine() {
    std::string line;
    for (;;) {
        const char c = static_cast<char>(ReadByte());
        if (c == '\n' || c == '\0') break;
        if (c != '\r') line += c;
    }
    return line;
}

void Buffer::ReadBytes(void* bytes, int count) {
    auto* to = static_cast<uint8_t*>(bytes);
    for (int i = 0; i < count; ++i) to[i] = ReadByte();
}

} // namespace Vell
