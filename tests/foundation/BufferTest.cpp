/*
 * Pins down the bit-level layout and limits of Buffer by writing fields and then either comparing
 * raw bytes or reading the fields back. Writing and reading keep separate bit positions in one
 * object, so a value written can be read at once without a rewind, provided reads repeat the order
 * and widths of the writes. Further cases cover reads past the end, overlong strings, replaced
 * data and sizes whose bit count exceeds an int.
 */
#include "engine/foundation/Buffer.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Vell;

namespace {

std::vector<uint8_t> Bytes(const Buffer& buffer) {
    const uint8_t* data = buffer.GetData();
    // A buffer without data returns a null pointer, so that case becomes an empty vector instead
    // of building a range from null.
    return data ? std::vector<uint8_t>(data, data + buffer.GetByteSize()) : std::vector<uint8_t>();
}

} // namespace

TEST(Buffer, BitFieldsPackLeastSignificantFirst) {
    Buffer buffer;
    buffer.WriteBits(5, 3);
    buffer.WriteBits(1, 1);
    // 5 fills bits 0 to 2 as 101 and the 1 lands in bit 3, giving 1101, which is 0x0D.
    EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>{0x0D});
    EXPECT_EQ(buffer.GetDataBitSize(), 4);
    EXPECT_EQ(buffer.GetByteSize(), 1);

    Buffer unaligned;
    unaligned.WriteBits(1, 4);
    unaligned.WriteByte(0xAB);
    // The byte starts at bit 4: its low half B goes above the 1 in the first byte, and its high
    // half A opens the second.
    EXPECT_EQ(Bytes(unaligned), (std::vector<uint8_t>{0xB1, 0x0A}));
    EXPECT_EQ(unaligned.GetDataBitSize(), 12);
    EXPECT_EQ(unaligned.ReadBits(4, false), 1);
    EXPECT_EQ(unaligned.ReadBits(8, false), 0xAB);
}

TEST(Buffer, IntegerAndStringLayouts) {
    Buffer buffer;
    buffer.WriteInt32(258);
    buffer.WriteInt16(-2);
    buffer.WriteString("abc");
    buffer.WriteBool(true);
    // Integers are little-endian, so 258 is 2, 1, 0, 0. A string is a 16-bit length followed by
    // its characters with no terminator, and a bool takes a whole byte.
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{2, 1, 0, 0, 0xFE, 0xFF, 3, 0, 'a', 'b', 'c', 1}));
    EXPECT_EQ(buffer.ReadInt32(), 258);
    EXPECT_EQ(buffer.ReadInt16(), -2);
    EXPECT_EQ(buffer.ReadString(), "abc");
    EXPECT_TRUE(buffer.ReadBool());
    EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, SignExtensionAndShortReads) {
    Buffer buffer;
    buffer.WriteBits(0b101, 3);
    // With sign extension the top bit of the field counts as minus: 101 is 5 - 8 = -3.
    EXPECT_EQ(buffer.ReadBits(3, true), -3);
    buffer.RewindRead();
    EXPECT_EQ(buffer.ReadBits(3, false), 5);

    Buffer empty;
    EXPECT_EQ(empty.ReadByte(), 0);
    EXPECT_EQ(empty.GetReadBitPos(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    // Bits past the end read as absent: only the eight that exist arrive.
    Buffer one;
    one.WriteByte(0xFF);
    EXPECT_EQ(one.ReadBits(12, false), 0xFF);
    // The position advances by the 8 bits delivered, not by the 12 requested.
    EXPECT_EQ(one.GetReadBitPos(), 8);
}

TEST(Buffer, LinesFromWholeFiles) {
    const std::string text = "first\r\nsecond\r\nlast";
    Buffer buffer;
    buffer.SetData(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(buffer.ReadLine(), "first");
    EXPECT_EQ(buffer.ReadLine(), "second");
    EXPECT_FALSE(buffer.AtEnd());
    EXPECT_EQ(buffer.ReadLine(), "last");
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_EQ(buffer.ReadLine(), "");

    Buffer written;
    written.WriteLine("one");
    EXPECT_EQ(Bytes(written), (std::vector<uint8_t>{'o', 'n', 'e', '\r', '\n'}));
}

TEST(Buffer, LongStringsKeepTheStreamInStep) {
    // A length with the top bit set reads as empty; a writer that recorded such a length and wrote every byte would
    // leave the reader inside the string.
    for (size_t length : {size_t{32767}, size_t{32768}, size_t{70000}}) {
        Buffer buffer;
        buffer.WriteString(std::string(length, 'x'));
        buffer.WriteInt32(0x12345678);
        std::string back = buffer.ReadString();
        EXPECT_EQ(back.size(), std::min<size_t>(length, Buffer::kMaxStringLength)) << length;
        // This value comes out right only if the reader consumed exactly as many characters as the
        // writer stored.
        EXPECT_EQ(buffer.ReadInt32(), 0x12345678) << length;
    }
    Buffer negative;
    negative.WriteInt16(static_cast<int16_t>(0x8001));
    negative.WriteByte('z');
    EXPECT_EQ(negative.ReadString(), "");
}

TEST(Buffer, MixedFieldsRoundTrip) {
    Buffer buffer;
    for (int i = 0; i < 100; ++i) {
        buffer.WriteBits(i, 1 + i % 13);
        if (i % 7 == 0) buffer.WriteString(std::to_string(i));
    }
    for (int i = 0; i < 100; ++i) {
        const int bits = 1 + i % 13;
        // WriteBits keeps just the low bits of a value too wide for its field: i = 27 has 2 bits,
        // so 27 & 3 = 3 returns.
        EXPECT_EQ(buffer.ReadBits(bits, false), i & ((1 << bits) - 1));
        if (i % 7 == 0) {
            EXPECT_EQ(buffer.ReadString(), std::to_string(i));
        }
    }
    EXPECT_TRUE(buffer.AtEnd());
    buffer.Clear();
    EXPECT_EQ(buffer.GetByteSize(), 0);
    EXPECT_EQ(buffer.GetWriteBitPos(), 0);
}

TEST(Buffer, ReadingAfterTheDataShrankTakesNothing) {
    Buffer buffer;
    buffer.SetData("abcdefgh", 8);
    // The 20 bits are 0x61, 0x62 and the low half of 0x63, lowest first, hence 0x36261.
    EXPECT_EQ(buffer.ReadBits(20, false), 0x36261);
    buffer.SetData("x", 1);  // the read position stays at bit 20, past the new data
    // The bits left would be 8 - 20 = -12, which has to count as none.
    EXPECT_EQ(buffer.ReadBits(9, true), 0);
    EXPECT_EQ(buffer.ReadByte(), 0);
    EXPECT_EQ(buffer.GetReadBitPos(), 20);
    EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, SizesPast256MiBKeepTheirBitCounts) {
    // 2^28 bytes are 2^31 bits: one more than an int holds. Their values do not matter, only how many there are.
    const int bytes = 1 << 28;
    const auto data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(bytes));
    Buffer buffer;
    buffer.WriteBytes(data.get(), bytes);
    // Widening before the multiplication matters, because bytes * 8 in int would overflow.
    EXPECT_EQ(buffer.GetWriteBitPos(), int64_t{bytes} * 8);
    EXPECT_EQ(buffer.GetByteSize(), bytes);  // what a file written from it gets
    buffer.SetData(data.get(), bytes);
    EXPECT_EQ(buffer.GetDataBitSize(), int64_t{bytes} * 8);
    EXPECT_EQ(buffer.GetByteSize(), bytes);
}
