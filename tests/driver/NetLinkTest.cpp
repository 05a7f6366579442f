// The link against the module emulator across a veth pair between two
// network namespaces made by the test.

#include "FaultRelay.h"
#include "FreezableClock.h"
#include "NetNamespace.h"

#include "driver/KestInternal.h"
#include "driver/LinkLog.h"
#include "driver/LinkRecord.h"
#include "driver/ModuleInfo.h"
#include "driver/NetInterface.h"
#include "driver/NetworkBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;

bool ParseMac(const std::string& text, uint8_t mac[6])
{
    unsigned v[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<uint8_t>(v[i]);
    return true;
}

// "key=value" of an emulator status line.
long Field(const std::string& line, const std::string& key)
{
    const size_t pos = line.find(" " + key + "=");
    return pos == std::string::npos ? -1 : std::atol(line.c_str() + pos + key.size() + 2);
}

class NetLink : public ::testing::Test {
protected:
    NetNamespacePair m_net;
    FaultRelay m_relay; // stops before the namespaces go
    ChildProcess m_emulator;
    FreezableClock m_clock;
    std::unique_ptr<KestInternal> m_kest;
    uint8_t m_moduleMac[6] = {};
    std::string m_tracePath;

    void SetUp() override
    {
        const std::string why = NetNamespacePair::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(m_net.Create(&error, WithRelay())) << error;
        if (WithRelay()) {
            ASSERT_TRUE(m_relay.Start(m_net, &error)) << error;
        }
        ASSERT_TRUE(ParseMac(m_net.ModuleMac(), m_moduleMac));
        char path[128];
        std::snprintf(path, sizeof path, "/tmp/dz-emulator-%d-%s.jsonl", getpid(), m_net.ModuleIf().c_str());
        m_tracePath = path;
    }

    void TearDown() override
    {
        m_kest.reset(); // stops and joins every link thread first
        m_emulator.Stop();
        m_relay.Stop();
        if (!m_tracePath.empty())
            std::remove(m_tracePath.c_str());
    }

    virtual bool WithRelay() const { return false; }

    void StartEmulator(const std::vector<std::string>& extra)
    {
        std::vector<std::string> argv = {"ip",       "netns",          "exec",   m_net.ModuleNs(), DZ_EMULATOR,
                                         "--if",     m_net.ModuleIf(), "--name", "Emu Controller", "--trace",
                                         m_tracePath};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_emulator.Start(argv));
        std::string line;
        ASSERT_TRUE(m_emulator.ReadLine(line, 60000)) << "emulator did not start";
        ASSERT_EQ(line.rfind("ready ", 0), 0u) << line;
    }

    void StartHost()
    {
        ASSERT_TRUE(m_net.RunInHostNs([&] {
            KestOptions o;
            o.adapters = {m_net.HostIf()};
            o.clock = &m_clock;
            m_kest = std::make_unique<KestInternal>(o);
        }));
        ASSERT_EQ(m_kest->DriverError().number, 0);
        ASSERT_EQ(m_kest->Adapters().size(), 1u);
    }

    ModuleInfo* Module()
    {
        m_kest->ReadLock();
        ModuleInfo* m = m_kest->FindModule(MacToKey(m_moduleMac));
        m_kest->Unlock();
        return m;
    }

    ModuleInfo* ScanAndOpen()
    {
        static const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        if (!m_kest->Scan(bcast, nullptr))
            return nullptr;
        if (!m_kest->OpenModule(MacToKey(m_moduleMac), false))
            return nullptr;
        return Module();
    }

    std::string Stats()
    {
        std::string line;
        EXPECT_TRUE(m_emulator.WriteLine("stats"));
        EXPECT_TRUE(m_emulator.ReadLine(line, 30000));
        return line;
    }
};

TEST_F(NetLink, BroadcastScanFindsTheModuleWithinThreePasses)
{
    StartEmulator({"--ioext"});
    StartHost();
    static const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Three passes of 333 ms: what the scan sleeps by its own schedule, as
    // the load may stretch each sleep.
    m_clock.TallySleeps();
    const auto start = Steady::now();
    ASSERT_TRUE(m_kest->Scan(bcast, nullptr));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
    const int64_t slept = m_clock.SleptMicros() / 1000;
    EXPECT_GE(ms, 990); // three passes of 333 ms
    EXPECT_GE(slept, 990);
    EXPECT_LT(slept, 1900); // the pass count itself is checked on the fake clock
    ModuleInfo* m = Module();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetState(), STAT_FREE);
    EXPECT_STREQ(m->Name(), "Emu Controller");
    EXPECT_STREQ(m->Sw(), "Sw V1.35");
    EXPECT_TRUE(m->V135());
    EXPECT_EQ(m->Interface(), m_kest->Adapters()[0]);

    // The I/O extension behind the same cable is a module of its own.
    uint8_t extMac[6];
    std::memcpy(extMac, m_moduleMac, 6);
    ++extMac[5];
    EXPECT_EQ(m_kest->ModuleCount(), 2u);

    ASSERT_TRUE(m_kest->OpenModule(MacToKey(m_moduleMac), false));
    ASSERT_TRUE(m_kest->OpenModule(MacToKey(extMac), false));
    EXPECT_EQ(m->GetState(), STAT_CONNECTED);
    EXPECT_TRUE(m->WaitAllAcked(30000));
    EXPECT_TRUE(m_kest->CloseModule(MacToKey(m_moduleMac)));
    EXPECT_EQ(m->GetState(), STAT_FREE);
    EXPECT_TRUE(m_kest->CloseModule(MacToKey(extMac)));

    // Each connection ended with an ENDCOM that the module executed.
    const std::string stats = Stats();
    std::ifstream trace(m_tracePath);
    std::string line, last;
    int endcoms = 0;
    while (std::getline(trace, line)) {
        if (line.find("\"type\":-1,") != std::string::npos)
            ++endcoms;
        last = line;
    }
    EXPECT_EQ(endcoms, 2) << stats;
    EXPECT_NE(last.find("\"type\":-1,"), std::string::npos) << last;
}

// An opened adapter that nothing uses yet (a demonstration machine) has its
// read thread asleep, not waking at every read time-out; a scan wakes it,
// finds the module through it, and it sleeps again after.
TEST_F(NetLink, AnAdapterNobodyUsesReadsNothingUntilAScan)
{
    StartEmulator({});
    StartHost();
    const auto asleep = [] {
        for (int i = 0; i < 6000 && LinkCounters::Get(CNT_RECV_STEP) != 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return LinkCounters::Get(CNT_RECV_STEP) == 4;
    };
    EXPECT_EQ(m_kest->Adapters()[0]->Users(), 0);
    EXPECT_TRUE(asleep()) << "the read thread waits for a user";
    static const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(m_kest->Scan(bcast, nullptr));
    ASSERT_NE(Module(), nullptr) << "the scan's answers were read";
    EXPECT_EQ(m_kest->Adapters()[0]->Users(), 0);
    EXPECT_TRUE(asleep()) << "asleep again after the scan";
}

TEST_F(NetLink, StreamSurvivesLossDuplicatesAndReorderingAndRunsEachRecordOnce)
{
    StartEmulator({"--tick-us", "100", "--seed", "7", "--drop-in", "5", "--drop-out", "2", "--dup", "2", "--reorder",
                   "2", "--delay-us", "200"});
    StartHost();
    ModuleInfo* m = ScanAndOpen();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetState(), STAT_CONNECTED);

    constexpr int kRecords = 10000;
    const auto deadline = Steady::now() + std::chrono::seconds(120);
    int32_t counts[3] = {0, 0, 0};
    for (int i = 1; i <= kRecords; ++i) {
        // Keep the module's queue below its size, as the back-end does.
        int level = 0;
        for (m->GetStatus(&level, nullptr); level > 400; m->GetStatus(&level, nullptr)) {
            ASSERT_LT(Steady::now(), deadline) << "module queue never drained";
            ASSERT_EQ(m->GetState(), STAT_CONNECTED);
            std::this_thread::yield();
        }
        counts[0] += 3;
        counts[1] -= 2;
        counts[2] = i;
        // Every hundredth record switches outputs in step with the motion
        // queue; it takes a reference number of its own.
        LinkRecord r;
        if (i % 100 == 0)
            ASSERT_TRUE(r.Outputs(m->NextReference(), static_cast<uint16_t>(i)));
        else
            ASSERT_TRUE(r.Positions(m->NextReference(), counts, 3));
        ASSERT_TRUE(m->SendBundled(r)) << "record " << i;
    }
    ASSERT_TRUE(m->WaitAllAcked(30000));
    EXPECT_EQ(m->GetState(), STAT_CONNECTED);

    // The module's reference number catches up with the last record; each
    // NOP fetches a fresh status.
    uint16_t ref = 0;
    const auto until = Steady::now() + std::chrono::seconds(60); // ends a broken run only
    while (Steady::now() < until) {
        ASSERT_TRUE(m->SendImmediate(LinkRecord::Nop()));
        ASSERT_TRUE(m->WaitAllAcked(30000));
        m->GetPositions(nullptr, 0, &ref);
        if (ref == (kRecords & 0xFFFF))
            break;
    }
    EXPECT_EQ(ref, kRecords & 0xFFFF);

    const std::string stats = Stats();
    EXPECT_GT(Field(stats, "dropped_in"), 0) << stats;
    EXPECT_GT(Field(stats, "duplicates"), 0) << stats;

    // The trace lists every executed record: all buffered records, in order, once.
    m_emulator.Stop();
    std::ifstream trace(m_tracePath);
    std::string line;
    int expected = 1;
    int buffered = 0;
    while (std::getline(trace, line)) {
        if (line.find("\"type\":2,") == std::string::npos && line.find("\"type\":9,") == std::string::npos)
            continue;
        const size_t p = line.find("\"ref\":");
        const int r = std::atoi(line.c_str() + p + 6);
        ASSERT_EQ(r, expected & 0xFFFF) << "record out of order or repeated: " << line;
        ++expected;
        ++buffered;
    }
    EXPECT_EQ(buffered, kRecords);
}

TEST_F(NetLink, SilentModuleIsDeclaredBrokenAfterTheRepeatsRunOut)
{
    StartEmulator({});
    StartHost();
    ModuleInfo* m = ScanAndOpen();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->WaitAllAcked(30000));
    ASSERT_TRUE(m_emulator.WriteLine("silent 1"));
    std::string line;
    ASSERT_TRUE(m_emulator.ReadLine(line, 30000));
    // The repeats are timed on the frozen clock: every time-out the link
    // asks for passes whole, however late its thread runs.
    m_clock.Freeze();
    const int64_t start = m_clock.NowMicros();
    ASSERT_TRUE(m->SendImmediate(LinkRecord::Nop()));
    // The first repeat's time-out is waited for before the time goes on.
    ASSERT_TRUE(m_clock.AwaitDeadline(start + NetworkBuffer::kNoAckStart));
    EXPECT_TRUE(m_clock.RunUntil([&] { return m->GetState() == STAT_BROKEN; }));
    const int64_t ms = (m_clock.NowMicros() - start) / 1000;
    m_clock.Thaw();
    ASSERT_TRUE(m->WaitForState(STAT_BROKEN, 20000));
    EXPECT_GE(ms, 11200);
    EXPECT_LT(ms, 12500);
    EXPECT_EQ(m_kest->GetModule(MacToKey(m_moduleMac), false), nullptr);
    EXPECT_TRUE(m_kest->CloseModule(MacToKey(m_moduleMac)));
    EXPECT_EQ(m->GetState(), STAT_DOWN);
}

// A host slow to run the receive thread (here it stands) leaves the
// module's answers in the socket: a wait limited by the module's silence
// takes them before it gives up, and ends only for a module really silent.
TEST_F(NetLink, AnswersLeftInTheSocketCountBeforeTheModuleIsCalledSilent)
{
    StartEmulator({});
    StartHost();
    ModuleInfo* m = ScanAndOpen();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->WaitAllAcked(30000));
    m->LimitWaits(300000);
    m_kest->Adapters()[0]->StopReadThread();
    const struct {
        bool silent;
        bool answered;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silent ? "module silent" : "module answers");
        std::string line;
        ASSERT_TRUE(m_emulator.WriteLine(c.silent ? "silent 1" : "silent 0"));
        ASSERT_TRUE(m_emulator.ReadLine(line, 30000));
        const std::string before = Stats();
        ASSERT_TRUE(m->SendImmediate(LinkRecord::Nop()));
        if (c.answered) {
            // The module has answered before the wait begins, however late
            // the loaded machine ran it: its answer waits unread, which is
            // what the wait is to find.
            const auto until = Steady::now() + std::chrono::seconds(60); // ends a broken run only
            while (Field(Stats(), "sent") == Field(before, "sent") && Steady::now() < until) {}
        }
        EXPECT_EQ(m->WaitAllAcked(30000), c.answered);
        EXPECT_EQ(m->GetState(), STAT_CONNECTED) << "the wait ends, the link stays for the caller to give up";
        EXPECT_EQ(m->UsedFrames(), c.answered ? 0 : 1);
    }
    ASSERT_TRUE(m_kest->Adapters()[0]->StartReadThread());
}

// The frames pass the fault relay.
class NetLinkRelay : public NetLink {
protected:
    bool WithRelay() const override { return true; }

    static bool IsScan(const FaultRelay::Frame& f) { return f.size() >= 20 && f[14] == 0xFE && f[15] == 0xFF; }
    static bool IsIdentification(const FaultRelay::Frame& f) { return f.size() >= 22 && f[21] == 255; }
};

// Connecting as the module list does (a search, then the open): search
// frames and answers lost on the way are sent again within each scan's
// passes, and each scan ends as soon as the module answered.
TEST_F(NetLinkRelay, ScansFindAndOpenTheModuleThoughTheirFirstFramesAreLost)
{
    StartEmulator({"--ioext"});
    StartHost();
    // Shared with the relay's thread, which may outlive this body.
    auto scans = std::make_shared<std::atomic<int>>(0), answers = std::make_shared<std::atomic<int>>(0);
    auto droppedScans = std::make_shared<std::atomic<int>>(0), droppedAnswers = std::make_shared<std::atomic<int>>(0);
    // The search loses its first five frames, the open its first three answers.
    m_relay.EditToModule([scans, droppedScans](FaultRelay::Frame& f) {
        if (!IsScan(f) || ++*scans > 5)
            return true;
        ++*droppedScans;
        return false;
    });
    m_relay.EditToHost([scans, answers, droppedAnswers](FaultRelay::Frame& f) {
        if (!IsIdentification(f) || *scans <= 5 || ++*answers > 3)
            return true;
        ++*droppedAnswers;
        return false;
    });
    m_clock.TallySleeps();
    ASSERT_TRUE(m_kest->Scan(m_moduleMac, nullptr)) << "the search";
    ModuleInfo* m = Module();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetState(), STAT_FREE);
    EXPECT_EQ(*droppedScans, 5);
    ASSERT_TRUE(m_kest->OpenModule(MacToKey(m_moduleMac), false)) << "the open";
    EXPECT_EQ(*droppedAnswers, 3);
    EXPECT_EQ(m->GetState(), STAT_CONNECTED);
    EXPECT_TRUE(m->WaitAllAcked(30000));
    // Each scan stayed within its three passes.
    KestOptions defaults;
    EXPECT_LE(m_clock.SleptMicros(), 2 * KestInternal::kDirectedScanPasses * defaults.scanPassMicros);
    // Only the module looked for answered: the I/O extension beside it stays unknown.
    EXPECT_EQ(m_kest->ModuleCount(), 1u);
}

// With the link down the search gives up after its three passes.
TEST_F(NetLinkRelay, ASearchOnALinkThatIsDownEndsAfterItsPasses)
{
    StartEmulator({});
    StartHost();
    FaultRelay::Faults cut;
    cut.cut = true;
    m_relay.Set(cut);
    auto scans = std::make_shared<std::atomic<int>>(0);
    m_relay.EditToModule([scans](FaultRelay::Frame& f) {
        *scans += IsScan(f);
        return true;
    });
    m_clock.TallySleeps();
    EXPECT_FALSE(m_kest->Scan(m_moduleMac, nullptr));
    EXPECT_EQ(Module(), nullptr);
    KestOptions defaults;
    const int64_t budget = KestInternal::kDirectedScanPasses * defaults.scanPassMicros;
    EXPECT_LE(m_clock.SleptMicros(), budget);
    EXPECT_GT(m_clock.SleptMicros(), budget - 10000);
    // The relay counts on its own thread: the last frames the search sent
    // may not have reached it yet when the search returns.
    const int sent = KestInternal::kDirectedScanPasses * defaults.scanSendsPerPass;
    const auto until = Steady::now() + std::chrono::seconds(60); // ends a broken run only
    while (*scans < sent && Steady::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(*scans, sent);
}

// A module frame changed on its way (no checksum guards the link) is not
// taken when it cannot be right: an unknown message type, a status moving
// and stopped at once, counts further than the axes can move. Its
// acknowledgement is not taken either; the repeat's answer is.
TEST_F(NetLinkRelay, AModuleFrameThatCannotBeRightIsNotTaken)
{
    StartEmulator({});
    StartHost();
    ModuleInfo* m = ScanAndOpen();
    ASSERT_NE(m, nullptr);
    const int32_t limits[3] = {100, 100, 100};
    m->SetAxisStepLimits(limits, 3);
    const int32_t at[3] = {40, -30, 20};
    LinkRecord r;
    ASSERT_TRUE(r.Positions(m->NextReference(), at, 3));
    ASSERT_TRUE(m->SendImmediate(r));
    // The module reaches the position; a status after that shows it.
    const auto until = Steady::now() + std::chrono::seconds(30);
    int32_t counts[3] = {};
    do {
        ASSERT_LT(Steady::now(), until);
        ASSERT_TRUE(m->SendImmediate(LinkRecord::Nop()));
        ASSERT_TRUE(m->WaitAllAcked(30000));
        m->GetPositions(counts, 3, nullptr);
    } while (counts[0] != at[0] || counts[1] != at[1] || counts[2] != at[2]);

    struct Spoil {
        const char* name;
        std::function<void(FaultRelay::Frame&)> change;
    };
    const Spoil spoils[] = {
        {"a count off by 2^20", [](FaultRelay::Frame& f) { f[32] ^= 0x10; }},
        {"an unknown message type", [](FaultRelay::Frame& f) { f[21] = 0x80; }},
        {"moving and stopped", [](FaultRelay::Frame& f) { f[26] |= 0x09; }},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        auto spoiled = std::make_shared<std::atomic<int>>(0);
        m_relay.EditToHost([spoiled, change = spoil.change](FaultRelay::Frame& f) {
            if (*spoiled == 0 && f.size() >= 42 && f[21] != 255) {
                change(f);
                ++*spoiled;
            }
            return true;
        });
        const uint32_t before = m->GetStats().refused;
        ASSERT_TRUE(m->SendImmediate(LinkRecord::Nop()));
        EXPECT_TRUE(m->WaitAllAcked(30000)) << "the repeat was answered";
        m_relay.EditToHost(nullptr);
        EXPECT_EQ(*spoiled, 1);
        EXPECT_EQ(m->GetStats().refused, before + 1);
        EXPECT_EQ(m->GetState(), STAT_CONNECTED);
        m->GetPositions(counts, 3, nullptr);
        EXPECT_EQ(counts[0], at[0]);
        uint16_t flags = 0;
        m->GetStatus(nullptr, &flags);
        EXPECT_EQ(flags & 0x09, 0);
    }
}

// Module frames that stay wrong end the connection, and the position taken
// last stays what it was.
TEST_F(NetLinkRelay, ModuleFramesThatStayWrongEndTheConnection)
{
    StartEmulator({});
    StartHost();
    ModuleInfo* m = ScanAndOpen();
    ASSERT_NE(m, nullptr);
    const int32_t limits[1] = {100};
    m->SetAxisStepLimits(limits, 1);
    ASSERT_TRUE(m->SendImmediate(LinkRecord::Nop()));
    ASSERT_TRUE(m->WaitAllAcked(30000));
    int32_t before = 0;
    m->GetPositions(&before, 1, nullptr);
    m_relay.EditToHost([](FaultRelay::Frame& f) {
        if (f.size() >= 42 && f[21] != 255)
            f[33] ^= 0x40; // axis 0 jumps by 2^30 counts
        return true;
    });
    ASSERT_TRUE(m->SendImmediate(LinkRecord::Nop()));
    EXPECT_TRUE(m->WaitForState(STAT_BROKEN, 30000));
    EXPECT_GE(m->GetStats().refused, static_cast<uint32_t>(NetworkBuffer::kMaxRefusedInRow));
    int32_t after = 1;
    m->GetPositions(&after, 1, nullptr);
    EXPECT_EQ(after, before);
    EXPECT_EQ(m_kest->GetModule(MacToKey(m_moduleMac), false), nullptr);
}

} // namespace
