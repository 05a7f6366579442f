/*
 * Packs several Modbus requests into one block to send and takes the replies apart again in the
 * same memory. Each entry starts with two bytes, the request length and the room for the reply,
 * followed by the request; two zero bytes end the block. A reply overwrites its entry in place,
 * with a status and a length ahead of the frame. The order is therefore Push, copy the reply in,
 * SetReceived, then NextEntry until it returns null.
 */
#include "modbus/ModbusBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> Sent(const ModbusBuffer& b)
{
    // A pointer pair picks the range constructor of the vector, so this copies the bytes including
    // the terminator.
    return {b.GetData(), b.GetData() + b.GetSize()};
}

TEST(ModbusBufferTest, EmptyBufferIsTheTerminator)
{
    ModbusBuffer b;
    b.Clear();
    EXPECT_EQ(Sent(b), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(b.GetFree(), 250);
}

TEST(ModbusBufferTest, WorkedExampleAndItsReply)
{
    ModbusBuffer b;
    const uint8_t read[] = {0x01, 0x03, 0x00, 0x64, 0x00, 0x01};
    const uint8_t write[] = {0x02, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x00, 0x01, 0x02};
    ASSERT_TRUE(b.Push(read, 6, 5));
    ASSERT_TRUE(b.Push(write, 11, 6));
    // 23 bytes: 2 + 6 for the read, 2 + 11 for the write and 2 for the terminator.
    const std::vector<uint8_t> expected = {0x06, 0x05, 0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0x0B, 0x06, 0x02, 0x10,
                                           0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00};
    EXPECT_EQ(Sent(b), expected);

    // Each reply starts where its request entry did. The first entry is 2 + 6 = 8 bytes long, so
    // the 5-byte reply is followed by one filler byte and the second header sits at offset 8.
    const uint8_t reply[] = {0x00, 0x05, 0x01, 0x03, 0x02, 0x01, 0x2C, 0x00,
                             0x00, 0x06, 0x02, 0x10, 0x00, 0x10, 0x00, 0x02};
    std::copy(std::begin(reply), std::end(reply), b.GetData());
    b.SetReceived(sizeof reply);
    int status = -1, length = -1;
    const uint8_t* frame = b.NextEntry(status, length);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(length, 5);
    // The register value arrives high byte first: 0x01 and 0x2C give 256 + 44 = 300.
    EXPECT_EQ(frame[3] << 8 | frame[4], 300);
    frame = b.NextEntry(status, length);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(frame[1], 0x10);
    EXPECT_EQ(b.NextEntry(status, length), nullptr);
    EXPECT_EQ(status, ModbusBuffer::kNoEntry);
    EXPECT_EQ(length, 0);
}

TEST(ModbusBufferTest, EntrySizeIsTwoPlusTheLargerLength)
{
    struct Case {
        int request, reply, size;
    };
    const uint8_t bytes[11] = {};
    // The entry must hold the request on the way out and the reply on the way back, so the larger
    // one counts: 6 and 7 give 2 + 7 = 9. GetSize adds the two terminator bytes, here 11.
    for (const Case c : {Case{6, 5, 8}, Case{6, 7, 9}, Case{9, 6, 11}, Case{11, 6, 13}}) {
        SCOPED_TRACE(c.size);
        ModbusBuffer b;
        ASSERT_TRUE(b.Push(bytes, c.request, c.reply));
        EXPECT_EQ(b.GetSize(), c.size + 2);
        EXPECT_EQ(b.GetFree(), 250 - c.size);
    }
}

TEST(ModbusBufferTest, NeverGrowsPastTheLinkLimitOrTheSlots)
{
    const uint8_t bytes[11] = {};
    for (int room : {6, 7, 9, 11}) {
        SCOPED_TRACE(room);
        ModbusBuffer b;
        int pushed = 0;
        // Push refuses once either limit is reached, which ends the loop. Whichever comes first
        // depends on the entry size, so both are checked below.
        while (b.Push(bytes, room, 6))
            ++pushed;
        EXPECT_LE(b.GetSize(), ModbusBuffer::kMaxSend);
        EXPECT_LE(pushed, ModbusBuffer::kMaxEntries);
        EXPECT_EQ(b.GetCount(), pushed);
        EXPECT_FALSE(b.Fits(room));
    }
}

TEST(ModbusBufferTest, EntriesAreReadBackThenNone)
{
    ModbusBuffer b;
    const uint8_t bytes[6] = {1, 3, 0, 1, 0, 1};
    for (int i = 0; i < 3; ++i)
        b.Push(bytes, 6, 5);
    int status = 0, length = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(b.NextEntry(status, length), nullptr);
        EXPECT_EQ(status, 6); // request length before a reply
        EXPECT_EQ(length, 5);
    }
    EXPECT_EQ(b.NextEntry(status, length), nullptr);
    EXPECT_EQ(status, ModbusBuffer::kNoEntry);
}

// A reply cut short or claiming more bytes than its entry holds is an
// error for that entry; nothing past the received bytes is read.
TEST(ModbusBufferTest, ShortOrOverlongRepliesAreNoEntries)
{
    struct Case {
        const char* name;
        int received;
        // The length byte written into the first entry's header; the entry has room for 6 bytes.
        uint8_t claimed;
        bool ok;
    };
    // A claim of 5 needs 2 + 5 = 7 received bytes, so 6 is too few and 1 does not even cover the
    // header. In "longer than room" all 16 bytes of both entries arrived, and 7 is refused only
    // because the entry holds 6.
    const Case cases[] = {
        {"whole", 8, 5, true},
        {"cut inside frame", 6, 5, false},
        {"cut before header", 1, 5, false},
        {"longer than room", 16, 7, false},
        {"empty reply", 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModbusBuffer b;
        const uint8_t bytes[6] = {1, 3, 0, 1, 0, 1};
        b.Push(bytes, 6, 5);
        b.Push(bytes, 6, 5);
        b.GetData()[0] = 0;
        b.GetData()[1] = c.claimed;
        b.SetReceived(c.received);
        int status = -1, length = -1;
        const uint8_t* frame = b.NextEntry(status, length);
        EXPECT_EQ(frame != nullptr, c.ok);
        EXPECT_EQ(status, c.ok ? 0 : ModbusBuffer::kNoEntry);
    }
}

} // namespace
