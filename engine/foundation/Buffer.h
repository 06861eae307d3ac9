#pragma once
// A growable byte array addressed in bits. Fields are stored least significant bit first, integers low byte first,
// strings as a 16-bit length and their bytes. Writing appends at the write position; reading has its own position
// and never changes the data. Bit positions are 64-bit: a buffer of 256 MiB or more holds more bits than an int counts.
#include <cstdint>
#include <string>
#include <vector>

namespace Vell {

class Buffer {
public:
    // The longest string WriteString stores: ReadString takes the length as a signed 16-bit value.
    static constexpr int kMaxStringLength = 0x7FFF;

    Buffer() = default;
    virtual ~Buffer() = default;

    void Clear();
    void RewindRead() { mReadBitPos = 0; }
    void SetData(const void* bytes, int count);
    const uint8_t* GetData() const { return mData.empty() ? nullptr : mData.data(); }
    int64_t GetByteSize() const { return (mDataBitSize + 7) / 8; }
    bool AtEnd() const { return mReadBitPos >= mDataBitSize; }

    void WriteByte(uint8_t value);
    void WriteBits(int value, int bitCount);
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt16(int16_t value);
    void WriteInt32(int32_t value);
    // Longer strings are cut to kMaxStringLength bytes, so the recorded length always matches what follows it.
    void WriteString(const std::string& text);
    void WriteLine(const std::string& text);
    void WriteBytes(const void* bytes, int count);

    uint8_t ReadByte();
    int ReadBits(int bitCount, bool signExtend);
    bool ReadBool() { return ReadByte() != 0; }
    int16_t ReadInt16();
    int32_t ReadInt32();
    std::string ReadString();
    std::string ReadLine();
    void ReadBytes(void* bytes, int count);

    int64_t GetDataBitSize() const { return mDataBitSize; }
    int64_t GetReadBitPos() const { return mReadBitPos; }
    int64_t GetWriteBitPos() const { return mWriteBitPos; }

private:
    void GrowTo(int64_t bitPos);

    std::vector<uint8_t> mData;
    int64_t mDataBitSize = 0;
    int64_t mReadBitPos = 0;
    int64_t mWriteBitPos = 0;
};

} // namespace Vell
