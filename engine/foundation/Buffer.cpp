#include "engine/foundation/Buffer.h"

#include <algorithm>

namespace Vell {

void Buffer::Clear() {
    mData.clear();
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

void Buffer::SetData(const void* bytes, int count) {
    count = std::max(count, 0);
    const auto* from = static_cast<const uint8_t*>(bytes);
    mData.assign(from, from + count);
    mDataBitSize = count * 8;
}

void Buffer::GrowTo(int bitPos) {
    size_t bytes = (static_cast<size_t>(bitPos) + 7) / 8;
    if (mData.size() < bytes) mData.resize(bytes, 0);
    mWriteBitPos = bitPos;
    mDataBitSize = std::max(mDataBitSize, bitPos);
}

void Buffer::WriteByte(uint8_t value) {
    const int p = mWriteBitPos;
    const int shift = p & 7;
    GrowTo(p + 8);
    uint8_t* at = &mData[static_cast<size_t>(p) / 8];
    if (shift == 0) {
        at[0] = value;
    } else {
        at[0] = static_cast<uint8_t>(at[0] | (value << shift));
        at[1] = static_cast<uint8_t>(value >> (8 - shift));
    }
}

void Buffer::WriteBits(int value, int bitCount) {
    if (bitCount <= 0) return;
    const int start = mWriteBitPos;
    GrowTo(start + bitCount);
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < bitCount; ++i) {
        const int p = start + i;
        if (i < 32 && ((bits >> i) & 1u)) mData[static_cast<size_t>(p) / 8] |= static_cast<uint8_t>(1u << (p & 7));
    }
}

void Buffer::WriteInt16(int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    WriteByte(static_cast<uint8_t>(bits));
    WriteByte(static_cast<uint8_t>(bits >> 8));
}

void Buffer::WriteInt32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) WriteByte(static_cast<uint8_t>(bits >> (8 * i)));
}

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
        const int start = mWriteBitPos;
        GrowTo(start + count * 8);
        std::copy(from, from + count, mData.begin() + start / 8);
        return;
    }
    for (int i = 0; i < count; ++i) WriteByte(from[i]);
}

uint8_t Buffer::ReadByte() {
    const int r = mReadBitPos;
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
    uint32_t value = 0;
    int lastBit = 0;
    for (int i = 0; i < bitCount; ++i) {
        const size_t index = static_cast<size_t>(mReadBitPos) / 8;
        if (index >= mData.size()) break;
        lastBit = (mData[index] >> (mReadBitPos & 7)) & 1;
        if (lastBit && i < 32) value |= 1u << i;
        ++mReadBitPos;
    }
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
