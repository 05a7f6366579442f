/*
 * Checks the logging client, which writes text lines into a ring in shared memory for a separate
 * reader. The writer advances the index in the first two bytes of the section, the reader the one
 * in the next two, and equal indices mean an empty ring. The LogRing tests create the section and
 * play the reader by setting the indices directly; one test forks a real reader process. Others
 * cover a missing or short section, the filter by level and mask, and the time stamp. A status
 * block in the same section counts dropped lines.
 */
#include "foundation/FakeClock.h"
#include "foundation/Log_Client.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

uint16_t Get16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Stores the low byte first, to match Get16. The two bytes are written separately, so this is for
// moments when no writer is running.
void Put16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Creates a private section (the reader's part) and maps it for inspection.
class LogRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep test programs running at the same time from sharing a
        // section.
        m_name = "dz_logring_test_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The section has to exist before a Log_Client is built, because the client only opens it.
        ASSERT_TRUE(SharedMemory::Create(m_name, Log_Client::kSectionSize));
        ASSERT_TRUE(m_shm.OpenExisting(m_name, Log_Client::kSectionSize));
        m_view = static_cast<unsigned char*>(m_shm.Data());
    }
    void TearDown() override
    {
        m_shm.Close();
        SharedMemory::Remove(m_name);
    }
    uint16_t W() const { return Get16(m_view); }
    uint16_t R() const { return Get16(m_view + 2); }
    void SetIndices(uint16_t w, uint16_t r)
    {
        Put16(m_view, w);
        Put16(m_view + 2, r);
    }
    // Takes a position inside the ring and does not wrap; callers reduce it modulo kRingSize
    // first.
    unsigned char RingByte(int i) const { return m_view[Log_Client::kRingOffset + i]; }
    // n must be at least 1, as n - 1 would wrap to a huge length for 0.
    static std::string Line(size_t n, char fill) // n bytes on the ring, line feed included
    {
        return std::string(n - 1, fill);
    }
    // Takes the text by value because Write gets a pointer to writable characters, and the
    // caller's string should stay as it is.
    static bool WriteLine(Log_Client& c, std::string text)
    {
        text.push_back('\0');
        return c.Write(text.data());
    }

    std::string m_name;
    SharedMemory m_shm;
    unsigned char* m_view = nullptr;
};

TEST_F(LogRing, LinesWrapAtTheEndOfTheRing)
{
    // The new index is (w + n) modulo 4091, the ring size: 4080 + 20 = 4100 gives 9, and 4081 + 10
    // gives 0.
    struct Case {
        uint16_t w;
        size_t n;
        uint16_t wAfter;
    } cases[] = {
        {0, 10, 10},
        {4080, 20, 9}, // 11 bytes at 4080..4090, 9 at 0..8
        {4081, 10, 0}, // ends exactly at the last position
        {4090, 2, 1},
    };
    for (const Case& c : cases) {
        // A new client for each case zeroes the status block, so the drop count below starts at 0.
        Log_Client client(m_name);
        ASSERT_TRUE(client.IsMapped());
        std::memset(m_view + Log_Client::kRingOffset, 0, Log_Client::kRingSize);
        SetIndices(c.w, c.w);
        ASSERT_TRUE(WriteLine(client, Line(c.n, 'x'))) << c.w;
        EXPECT_EQ(W(), c.wAfter) << c.w;
        EXPECT_EQ(R(), c.w) << "the reader's index is never written";
        // Walk the ring from w: n-1 text bytes then the line feed.
        for (size_t i = 0; i < c.n; ++i) {
            int pos = static_cast<int>((c.w + i) % Log_Client::kRingSize);
            EXPECT_EQ(RingByte(pos), i + 1 == c.n ? '\n' : 'x') << "w=" << c.w << " i=" << i;
        }
        EXPECT_EQ(m_view[4], 0) << "reserved byte";
        EXPECT_EQ(client.StatusGet(Log_Client::kStatusDroppedLines), 0);
    }
}

TEST_F(LogRing, NeverHoldsMoreThan4090Bytes)
{
    Log_Client client(m_name);
    // Without waiting, a line that does not fit is dropped at once.
    client.SetMaxWaitMicros(0);
    // Of the 4091 positions one stays free, since a completely full ring would have equal indices
    // and look empty. That leaves 5 bytes here: a line of 6 is refused whole and the index stays
    // put, a line of 5 fits exactly.
    SetIndices(4085, 0); // 4085 bytes in use
    EXPECT_EQ(LogRingUsed(m_view), 4085);
    EXPECT_FALSE(WriteLine(client, Line(6, 'a')));
    EXPECT_EQ(W(), 4085);
    EXPECT_EQ(client.StatusGet(Log_Client::kStatusDroppedLines), 1);
    EXPECT_TRUE(WriteLine(client, Line(5, 'b')));
    EXPECT_EQ(W(), 4090);
    EXPECT_EQ(LogRingUsed(m_view), 4090);

    SetIndices(3, 4000);
    // The used part wraps: 3 - 4000 + 4091 = 94.
    EXPECT_EQ(LogRingUsed(m_view), 94);
}

TEST_F(LogRing, StalledReaderCostsABoundedWaitAndACountedDrop)
{
    FakeClock clock;
    Log_Client client(m_name, clock);
    SetIndices(100, 101); // full: 4090 bytes in use

    // -1 means the writer has not finished. Write blocks on the fake clock, so it runs in its own
    // thread while this one moves the time.
    std::atomic<int> result{-1};
    const int64_t start = clock.NowMicros();
    std::thread writer([&] { result = WriteLine(client, Line(20, 'z')) ? 1 : 0; });
    // Every retry of the writer is woken at its own deadline until it gives up.
    clock.RunUntil([&] { return result.load() != -1; });
    writer.join();
    EXPECT_EQ(result.load(), 0);
    const int64_t waited = clock.NowMicros() - start;
    EXPECT_GE(waited, Log_Client::kDefaultMaxWaitMicros) << "gave up inside the limit";
    // The writer looks again every kRetryMicros, so it may overrun the limit by less than one such
    // step.
    EXPECT_LT(waited, Log_Client::kDefaultMaxWaitMicros + Log_Client::kRetryMicros) << "waited past the limit";
    EXPECT_EQ(W(), 100);
    EXPECT_EQ(client.StatusGet(Log_Client::kStatusDroppedLines), 1);

    // A reader that catches up while the writer waits gets the line.
    std::thread second([&] { result = WriteLine(client, Line(20, 'y')) ? 1 : 0; });
    // The ring must still be full when the writer first looks; otherwise the line would go through
    // without the wait this part is about.
    clock.AwaitWaiters(1);
    // An atomic store, unlike SetIndices, because the writer thread is active now. Moving r to
    // 2000 leaves 100 - 2000 + 4091 = 2191 bytes in use, ample room for 20.
    std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(m_view + 2)).store(2000); // the reader takes bytes
    clock.AdvanceMicros(Log_Client::kRetryMicros);
    second.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(W(), 120);
    EXPECT_EQ(client.StatusGet(Log_Client::kStatusDroppedLines), 1);
}

TEST_F(LogRing, NonsensePositionsNeverWriteOutsideTheRing)
{
    Log_Client client(m_name);
    std::vector<unsigned char> before(m_view, m_view + Log_Client::kSectionSize);

    // 4091 is the first value past the last valid position, 4090.
    for (uint16_t r : {uint16_t(4091), uint16_t(5000), uint16_t(65535)}) {
        SetIndices(10, r);
        // Taken after the indices are set, so the comparison shows only what Write changed.
        before.assign(m_view, m_view + Log_Client::kSectionSize);
        EXPECT_FALSE(WriteLine(client, Line(30, 'q'))) << r;
        // Only the drop counter changed.
        const int dropWord = Log_Client::kStatusOffset + Log_Client::kStatusDroppedLines;
        for (int i = 0; i < Log_Client::kSectionSize; ++i)
            if (i < dropWord || i >= dropWord + 4) {
                ASSERT_EQ(m_view[i], before[i]) << "byte " << i << " with r=" << r;
            }
    }
    EXPECT_EQ(client.StatusGet(Log_Client::kStatusDroppedLines), 3);

    // A broken write index restarts at the reader's position.
    SetIndices(60000, 4000);
    EXPECT_TRUE(WriteLine(client, Line(200, 'k')));
    EXPECT_EQ(W(), (4000 + 200) % Log_Client::kRingSize);
    EXPECT_EQ(RingByte(4000), 'k');
    EXPECT_EQ(m_view[Log_Client::kStatusOffset], 0) << "wrapped bytes stay inside the ring";
}

TEST_F(LogRing, MappingZeroesTheStatusBlock)
{
    // A nonzero pattern proves that the zeros found later come from the mapping.
    std::memset(m_view + Log_Client::kStatusOffset, 0x5A, Log_Client::kStatusBytes);
    Log_Client client(m_name);
    ASSERT_TRUE(client.IsMapped());
    for (int i = 0; i < Log_Client::kStatusBytes; ++i)
        ASSERT_EQ(m_view[Log_Client::kStatusOffset + i], 0) << i;
    client.StatusAdd(Log_Client::kStatusTimerLoops, 3);
    client.StatusAdd(Log_Client::kStatusTimerLoops, 2);
    EXPECT_EQ(m_view[Log_Client::kStatusOffset + Log_Client::kStatusTimerLoops], 5);

    client.UnmapSharedMemory();
    EXPECT_FALSE(client.IsMapped());
    client.StatusSet(Log_Client::kStatusTimerCallbacks, 7); // lands in the private block
    // The kStatus constants are byte offsets and the block has 4-byte entries, hence the division.
    EXPECT_EQ(client.GetStatusBlock()[Log_Client::kStatusTimerCallbacks / 4], 7);
    EXPECT_EQ(m_view[Log_Client::kStatusOffset + Log_Client::kStatusTimerCallbacks], 0);
}

TEST(LogClient, MissingSectionTurnsRingLoggingOff)
{
    const std::string name = "dz_logring_missing_" + std::to_string(getpid());
    Log_Client client(name);
    EXPECT_FALSE(client.IsMapped());
    SharedMemory probe;
    // Asking for a single byte means that a section of nearly any size would open, so failure
    // shows there is none.
    EXPECT_FALSE(probe.OpenExisting(name, 1)) << "the client must never create the section";
    ASSERT_NE(client.GetStatusBlock(), nullptr);
    client.StatusAdd(Log_Client::kStatusTimerCallbacks, 1);
    EXPECT_EQ(client.StatusGet(Log_Client::kStatusTimerCallbacks), 1);
    char line[] = "nothing";
    EXPECT_FALSE(client.Write(line));

    // The global client must be put back before the local one goes out of scope, or later log
    // calls would use a destroyed object.
    Log_Client* old = GetLogClient();
    SetLogClient(&client);
    client.SetMask(0x200);
    // 0x201 passes both mask and level, so the call gets past the filter and really meets the
    // missing ring.
    LogPrintf(0x201, "%s", "goes nowhere"); // must not fail
    SetLogClient(old);
}

TEST(LogClient, SectionTooSmallForTheLayoutIsNotUsed)
{
    const std::string name = "dz_logring_small_" + std::to_string(getpid());
    // The section ends exactly where the status block would begin.
    ASSERT_TRUE(SharedMemory::Create(name, Log_Client::kStatusOffset)); // no status block
    Log_Client client(name);
    EXPECT_FALSE(client.IsMapped());
    char line[] = "x";
    EXPECT_FALSE(client.Write(line));
    SharedMemory::Remove(name);
}

TEST(LogClient, AcceptsByLevelAndMaskWithoutOverride)
{
    Log_Client client("dz_logring_missing_" + std::to_string(getpid()));
    EXPECT_EQ(client.GetLevel(), 15);
    EXPECT_EQ(client.GetMask(), 0x10);
    client.SetMask(0x20F); // low bits cleared
    EXPECT_EQ(client.GetMask(), 0x200);
    client.SetLevel(0x13);
    EXPECT_EQ(client.GetLevel(), 3);
    // The low four bits of a code are its level, which must not exceed 3 here; the higher bits
    // must share one with the mask 0x200. So 0x204 fails on the level and 0x101 on the mask. Bit
    // 0x8000 does not force a line through: 0x8001 is refused.
    struct Case {
        int code;
        bool accepted;
    } cases[] = {
        {0x201, true},   {0x203, true},  {0x204, false},  {0x101, false},
        {0x8001, false}, {0x8201, true}, {0x8204, false}, {0x200, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client.Accepts(c.code), c.accepted) << std::hex << c.code;
}

TEST(LogClient, TimestampIsUtcTimeOfDayWithMicroseconds)
{
    // 16 characters, counting the blank at the end, plus the terminator.
    char out[17];
    // The three whole days drop out and 3723 seconds are 1 h 2 min 3 s. The LL suffix keeps the
    // product in 64 bits.
    FormatLogTimestamp(out, (86400LL * 3 + 3723) * 1000000 + 42);
    EXPECT_STREQ(out, "01:02:03.000042 ");
    FormatLogTimestamp(out, 86399LL * 1000000 + 999999);
    EXPECT_STREQ(out, "23:59:59.999999 ");
    FormatLogTimestamp(out);
    EXPECT_EQ(std::strlen(out), 16u);
    EXPECT_EQ(out[2], ':');
    EXPECT_EQ(out[8], '.');
}

TEST_F(LogRing, LogPrintfStampsAndCutsLongLines)
{
    Log_Client client(m_name);
    client.SetMask(0x200);
    Log_Client* old = GetLogClient();
    SetLogClient(&client);
    LogPrintf(0x204, "Creator MainThread self=%04X thread=%d", 0xAB, 7);
    LogPrintf(0x404, "filtered out");
    // W() can serve as the length because this first line starts at position 0 and is far too
    // short to wrap.
    const std::string first(reinterpret_cast<char*>(m_view + Log_Client::kRingOffset), W());
    EXPECT_EQ(first.size(), 16 + std::strlen("Creator MainThread self=00AB thread=7") + 1);
    EXPECT_EQ(first.substr(16), "Creator MainThread self=00AB thread=7\n");
    EXPECT_EQ(first[15], ' ');

    const uint16_t start = W();
    LogPrintf(0x201, "%s", std::string(1000, 'L').c_str());
    SetLogClient(old);
    // The 16 characters of the stamp count toward the 255, so 239 of the 1000 letters remain.
    EXPECT_EQ(W() - start, 256); // 255 characters and the line feed
    EXPECT_EQ(RingByte(start + 255), '\n');
}

// A separate reader process follows the ring while this process writes far more than
// the ring holds; every line must arrive once, complete and in order.
TEST_F(LogRing, ForkedReaderReceivesEveryLineInOrder)
{
    constexpr int kLines = 3000;
    // Both processes build the expected text from the line number alone. The changing length, 0 to
    // 96 fill characters, makes lines meet the end of the ring at different points.
    auto lineText = [](int i) {
        return "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 97), '#');
    };
    SetIndices(4000, 4000); // start near the end so the first lines wrap

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves only through _exit, so it never runs the fixture's TearDown, which would
    // remove the section under the parent, nor the rest of the tests.
    if (pid == 0) {
        SharedMemory shm;
        if (!shm.OpenExisting(m_name, Log_Client::kSectionSize))
            _exit(2);
        auto* v = static_cast<unsigned char*>(shm.Data());
        auto w = std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(v));
        auto r = std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(v + 2));
        std::string pending;
        int next = 0;
        while (next < kLines) {
            // Acquire makes the text bytes visible that were written before this index was
            // published. The own index can be read relaxed, as no one else changes it.
            uint16_t wi = w.load(std::memory_order_acquire);
            uint16_t ri = r.load(std::memory_order_relaxed);
            if (wi == ri) {
                sched_yield();
                continue;
            }
            while (ri != wi) {
                pending.push_back(static_cast<char>(v[Log_Client::kRingOffset + ri]));
                ri = static_cast<uint16_t>((ri + 1) % Log_Client::kRingSize);
            }
            // Stored only after the bytes are copied out, with release order, because the writer
            // may reuse those places as soon as it sees the new index.
            r.store(ri, std::memory_order_release);
            size_t nl;
            // A batch can end in the middle of a line; the rest stays in pending until more bytes
            // arrive.
            while ((nl = pending.find('\n')) != std::string::npos) {
                if (pending.substr(0, nl) != lineText(next))
                    _exit(3);
                pending.erase(0, nl + 1);
                ++next;
            }
        }
        _exit(pending.empty() ? 0 : 4);
    }

    Log_Client client(m_name);
    client.SetMaxWaitMicros(30 * 1000 * 1000); // the reader may be descheduled; never drop here
    int written = 0;
    for (int i = 0; i < kLines; ++i)
        written += WriteLine(client, lineText(i)) ? 1 : 0;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(written, kLines);
    EXPECT_EQ(client.StatusGet(Log_Client::kStatusDroppedLines), 0);
    // The exit code has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no section, 3: wrong line, 4: trailing bytes";
}

} // namespace
