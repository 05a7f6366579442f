// The network layer without a network: routing of received frames, scan
// passes and the module table, on fake adapters and a fake clock.

#include "LinkTestSupport.h"

#include "driver/KestInternal.h"
#include "driver/ModuleInfo.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

using namespace linktest;
using LinkFrame::Get16;

namespace {

// The address of eth1. Frames sent to it pass the destination check there and fail it on eth0.
const uint8_t kHost2[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Runs the real network layer on two fake adapters and a fake clock. Modules enter the table
// through the same scan replies as on a live network, and time moves when a test moves it, so
// waits and timeouts can be checked without real delays.
class LayerTest : public ::testing::Test {
protected:
    // Declared before m_kest, which keeps a pointer to it, so the clock is destroyed after the
    // layer.
    FakeClock m_clock;
    std::unique_ptr<KestInternal> m_kest;
    // These two pointers do not own the adapters. Ownership moves to the layer in SetUp, so they
    // are valid as long as m_kest is.
    FakeNetInterface* m_eth0 = nullptr;
    FakeNetInterface* m_eth1 = nullptr;

    void SetUp() override
    {
        KestOptions o;
        // Keeps the layer from opening the adapters of the machine the tests run on.
        o.openAdapters = false;
        o.clock = &m_clock;
        m_kest = std::make_unique<KestInternal>(o);
        auto a = std::make_unique<FakeNetInterface>(m_kest.get(), "eth0", kHost);
        auto b = std::make_unique<FakeNetInterface>(m_kest.get(), "eth1", kHost2);
        // Taken before the move below, which leaves a and b empty.
        m_eth0 = a.get();
        m_eth1 = b.get();
        m_kest->AddAdapter(std::move(a));
        m_kest->AddAdapter(std::move(b));
    }

    // Registers the module as if it had answered a scan on eth0, connected.
    ModuleInfo* Connected()
    {
        const Bytes id = IdentFrame("Mod\nHw V1.10\nSw V1.35");
        m_kest->HandleScanReply(nullptr, m_eth0, id.data(), id.size());
        // The table is searched under the read lock. The record is used after the lock is
        // released, which works here because no scan is running that could remove it.
        m_kest->ReadLock();
        ModuleInfo* m = m_kest->FindModule(MacToKey(kModule));
        m_kest->Unlock();
        // Returns null when the module was not registered; callers check this with ASSERT_NE
        // before they use the record.
        if (m)
            m->SetModStat(STAT_CONNECTED);
        return m;
    }

    // Runs a scan on another thread; returns the number of passes (scan
    // frames on eth0).
    int RunScan(const uint8_t* mac, NetInterface* adapter, bool* result)
    {
        // Scan waits on the fake clock, so it needs a thread of its own while this one moves the
        // time on. The flag is set after the result is stored, and the join makes the result
        // readable here.
        std::atomic<bool> done{false};
        std::thread t([&] {
            *result = m_kest->Scan(mac, adapter);
            done = true;
        });
        m_clock.RunUntil([&] { return done.load(); });
        t.join();
        int passes = 0;
        // Bytes 0 to 13 are the Ethernet header, so the link length starts at byte 14 and tells
        // scan frames from others. A directed scan sends several frames per pass, and for it the
        // count is the number of sends.
        for (const Bytes& f : m_eth0->log.Take())
            if (Get16(f.data() + 14) == LinkFrame::kScanLength)
                ++passes;
        return passes;
    }
};

TEST_F(LayerTest, IdentificationCreatesOneRecordWithItsTexts)
{
    ModuleInfo* m = Connected();
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->Name(), "Mod");
    EXPECT_TRUE(m->V135());
    EXPECT_EQ(m->Interface(), m_eth0);
    ModuleInfoRecord rec;
    m->GetInfoRecord(rec);
    EXPECT_EQ(rec.handle, 0xD4C3B2A1u);
    EXPECT_STREQ(rec.device, "eth0");
    EXPECT_EQ(rec.bufferSize, 512u);

    // A second identification updates the record in place. The older software version clears the
    // V1.35 flag, the table still holds one module, and a connected module moves to STAT_RESCOM.
    const Bytes again = IdentFrame("Mod\nHw V1.10\nSw V1.31");
    m_kest->HandleScanReply(m, m_eth0, again.data(), again.size());
    EXPECT_EQ(m_kest->ModuleCount(), 1u);
    EXPECT_FALSE(m->V135());
    EXPECT_EQ(m->GetState(), STAT_RESCOM);
}

// One frame the layer has to drop. The frame comes from a function, so it is built when the test
// runs and can be altered byte by byte.
struct DropCase {
    const char* name;
    int which; // the Drops counter expected to move
    std::function<Bytes()> frame;
    bool onOtherAdapter;
};

class Routing : public LayerTest, public ::testing::WithParamInterface<DropCase> {};

// Maps the number in DropCase to a drop counter. An unknown number gives 0, which fails the test
// because it expects 1.
uint32_t Counter(const NetInterface::Drops& d, int which)
{
    switch (which) {
    case 0:
        return d.shortFrames;
    case 1:
        return d.ownEcho;
    case 2:
        return d.foreignDest;
    case 3:
        return d.badLength;
    case 4:
        return d.unknownSender;
    case 5:
        return d.wrongAdapter;
    case 6:
        return d.notLink;
    }
    return 0;
}

TEST_P(Routing, MalformedOrMisroutedFramesNeverReachTheChannel)
{
    const DropCase& c = GetParam();
    // The module is registered and connected first, so a status from it would be taken if the
    // frame got through. That leaves the fault in the frame as the reason for the drop.
    ModuleInfo* m = Connected();
    ASSERT_NE(m, nullptr);
    const Bytes f = c.frame();
    FakeNetInterface* at = c.onOtherAdapter ? m_eth1 : m_eth0;
    at->DispatchFrame(f.data(), f.size());
    EXPECT_EQ(Counter(at->GetDrops(), c.which), 1u);
    // The bad status frames carry the reference 9, so a frame that slipped through would show as 9
    // instead of 0.
    uint16_t ref = 0;
    m->GetPositions(nullptr, 0, &ref);
    EXPECT_EQ(ref, 0) << "status taken from a dropped frame";

    // The same status, well formed, on the right adapter is taken.
    const Bytes good = ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 0x0555, 0, 0));
    m_eth0->DispatchFrame(good.data(), good.size());
    m->GetPositions(nullptr, 0, &ref);
    EXPECT_EQ(ref, 0x0555);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Routing,
    ::testing::Values(
        DropCase{"short", 0, [] { return Bytes(14, 0); }, false},
        DropCase{"otherType", 6,
                 [] {
                     auto f = ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0));
                     // Byte 12 is the first of the two Ethernet type bytes, so the frame no longer
                     // counts as one of the link's own.
                     f[12] = 0x08;
                     return f;
                 },
                 false},
        DropCase{"ownEcho", 1, [] { return ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0), kHost, kHost); }, false},
        DropCase{"otherDestination", 2, [] { return ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0), kHost2); },
                 false},
        DropCase{"broadcastOutsideScan", 2,
                 [] { return ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0), kBroadcast); }, false},
        DropCase{"oversizedLength", 3,
                 [] {
                     auto f = ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0));
                     // Changes the length field behind the Ethernet header, so it claims more than
                     // the frame holds.
                     f[14] = 0x40;
                     return f;
                 },
                 false},
        DropCase{"oversizedBody", 3,
                 [] {
                     auto f = ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0));
                     f[20] = 0x20;
                     return f;
                 },
                 false},
        DropCase{"unknownSender", 4,
                 [] {
                     // A sender that is not in the module table.
                     const uint8_t other[6] = {0x00, 0x1E, 0, 0, 0, 9};
                     return ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0), kHost, other);
                 },
                 false},
        DropCase{"wrongAdapter", 5, [] { return ModuleFrame(1, 1, 0xFF, 0, StatusBody(0, 9, 0, 0), kHost2); }, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(LayerTest, BroadcastScanRegistersAnsweringModulesInThreePasses)
{
    // The module answers every scan frame on eth0.
    m_eth0->log.onSend = [&](const uint8_t* f, size_t) {
        // Other frames must go unanswered, as the hook sees everything the adapter sends.
        if (Get16(f + 14) != LinkFrame::kScanLength)
            return;
        const Bytes id = IdentFrame("Mod\nHw V1.10\nSw V1.35");
        // The answer arrives from inside the send call, on the scanning thread, so the layer must
        // be able to take a reply before its send has returned.
        m_eth0->DispatchFrame(id.data(), id.size());
    };
    bool found = false;
    EXPECT_EQ(RunScan(kBroadcast, nullptr, &found), 3);
    EXPECT_TRUE(found);
    m_kest->ReadLock();
    ModuleInfo* m = m_kest->FindModule(MacToKey(kModule));
    m_kest->Unlock();
    ASSERT_NE(m, nullptr);
    // A broadcast scan leaves a module it found free; the directed scans below leave theirs in
    // STAT_RESCOM.
    EXPECT_EQ(m->GetState(), STAT_FREE);
    // eth1 got the broadcast too, with its own address as source.
    const auto other = m_eth1->log.Take();
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(0, std::memcmp(other[0].data() + 6, kHost2, 6));
    EXPECT_EQ(0, std::memcmp(other[0].data(), kBroadcast, 6));
}

TEST_F(LayerTest, ModuleFirstAnsweringInTheThirdPassAddsAFourth)
{
    int scans = 0;
    m_eth0->log.onSend = [&](const uint8_t* f, size_t) {
        // The counter grows for scan frames alone, because the first condition ends the test for
        // others. The module stays silent for two passes and answers the third.
        if (Get16(f + 14) != LinkFrame::kScanLength || ++scans < 3)
            return;
        const Bytes id = IdentFrame("Late\nHw V1.10\nSw V1.35");
        m_eth0->DispatchFrame(id.data(), id.size());
    };
    bool found = false;
    // A new module in the last planned pass is a sign that more may be on the way, so one more
    // pass is made. It brings nothing new and the scan ends.
    EXPECT_EQ(RunScan(kBroadcast, nullptr, &found), 4);
    EXPECT_TRUE(found);
}

TEST_F(LayerTest, DirectedScanWithoutAnswerGivesUpAfterThreePasses)
{
    KestOptions defaults;
    const int64_t start = m_clock.NowMicros();
    // Starts as true so the check below shows that Scan itself wrote false.
    bool found = true;
    // Each pass sends the frame again in equal parts of its time.
    EXPECT_EQ(RunScan(kModule, m_eth0, &found), 3 * defaults.scanSendsPerPass);
    // The fake clock makes the duration exact: the scan uses the full time of three passes and no
    // more.
    EXPECT_EQ(m_clock.NowMicros() - start, 3 * defaults.scanPassMicros);
    EXPECT_FALSE(found);
    EXPECT_EQ(m_eth1->log.Count(), 0u); // only the adapter given
}

// Scan frames or answers lost on the way: the directed scan sends again
// within its passes and ends as soon as the module it looks for answered,
// also while other modules are in the table.
TEST_F(LayerTest, DirectedScanSendsAgainUntilTheModuleAnswers)
{
    // This module is in the table before the scan starts, so the scan cannot take a table that is
    // not empty for success.
    const uint8_t other[6] = {0x00, 0x1E, 0xA1, 0xB2, 0xC3, 0xD5};
    const Bytes otherId = IdentFrame("Other\nHw V1.10\nSw V1.35", kHost, other);
    m_kest->HandleScanReply(nullptr, m_eth0, otherId.data(), otherId.size());
    ASSERT_EQ(m_kest->ModuleCount(), 1u);
    KestOptions defaults;
    // The number of sends that get no answer. The last value leaves one send, so the module
    // answers at the final chance.
    for (int lost : {1, 5, 3 * defaults.scanSendsPerPass - 1}) {
        SCOPED_TRACE(lost);
        int scans = 0;
        m_eth0->log.onSend = [&](const uint8_t* f, size_t) {
            if (Get16(f + 14) != LinkFrame::kScanLength || ++scans <= lost)
                return;
            const Bytes id = IdentFrame("Mod\nHw V1.10\nSw V1.35");
            m_eth0->DispatchFrame(id.data(), id.size());
        };
        bool found = false;
        // One frame per part of a pass: the scan ended at the answer.
        EXPECT_EQ(RunScan(kModule, m_eth0, &found), lost + 1);
        EXPECT_TRUE(found);
        m_kest->ReadLock();
        ModuleInfo* m = m_kest->FindModule(MacToKey(kModule));
        m_kest->Unlock();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetState(), STAT_RESCOM);
        // Back to free, so the next round starts without the state this scan left. The module
        // stays in the table, so later rounds search for one already known.
        m->SetModStat(STAT_FREE);
    }
}

TEST_F(LayerTest, OpenAndCloseWalkTheModuleThroughItsStates)
{
    ModuleInfo* m = Connected();
    ASSERT_NE(m, nullptr);
    m->SetModStat(STAT_FREE);
    // Opening a module looks for it with a scan first, so the fake module has to answer here too.
    m_eth0->log.onSend = [&](const uint8_t* f, size_t) {
        if (Get16(f + 14) != LinkFrame::kScanLength)
            return;
        const Bytes id = IdentFrame("Mod\nHw V1.10\nSw V1.35");
        m_eth0->DispatchFrame(id.data(), id.size());
    };
    ASSERT_TRUE(m_kest->StartSendThread());
    std::atomic<bool> done{false};
    bool opened = false;
    std::thread t([&] {
        opened = m_kest->OpenModule(MacToKey(kModule), false);
        done = true;
    });
    m_clock.RunUntil([&] { return done.load(); });
    t.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(m->GetState(), STAT_CONNECTED);
    // The adapter counts the open modules that use it. Opening adds one and closing takes it away
    // again.
    EXPECT_EQ(m_eth0->Users(), 1);
    EXPECT_EQ(m_kest->GetModule(MacToKey(kModule), false), m);
    // An unknown handle has no module record to keep the error, so it goes to the driver's record
    // as number 1. Asking for a known but closed module, further down, sets number 2 in that
    // module's own record.
    EXPECT_EQ(m_kest->GetModule(0x12345678, false), nullptr);
    EXPECT_EQ(m_kest->DriverError().number, 1);

    // Without a send thread the ENDCOM is queued; the close goes on.
    EXPECT_TRUE(m_kest->CloseModule(MacToKey(kModule)));
    EXPECT_EQ(m->GetState(), STAT_FREE);
    EXPECT_EQ(m_eth0->Users(), 0);
    EXPECT_EQ(m_kest->GetModule(MacToKey(kModule), false), nullptr);
    EXPECT_EQ(m->ErrorRecord().number, 2);
}

TEST_F(LayerTest, RegisteredModulesSilentForMoreThanThirtySecondsLeaveAtTheNextScan)
{
    ModuleInfo* m = Connected();
    ASSERT_NE(m, nullptr);
    m->SetModStat(STAT_FREE);
    m_clock.AdvanceMicros(29000000);
    bool found = false;
    RunScan(kBroadcast, nullptr, &found); // about 1 s: 30 s silent, not more
    EXPECT_EQ(m_kest->ModuleCount(), 1u);
    // Nothing answers the scans, so the silence goes on: 29 s plus about 1 s for the first scan is
    // still within the limit, and one more second takes it past.
    m_clock.AdvanceMicros(1000000);
    RunScan(kBroadcast, nullptr, &found);
    EXPECT_EQ(m_kest->ModuleCount(), 0u);
}

TEST_F(LayerTest, AnIdentificationOnAnotherAdapterDuringAScanLeavesTheModuleWhereItWasFound)
{
    ModuleInfo* m = Connected();
    ASSERT_NE(m, nullptr);
    // Something on eth1 answers every scan frame with the module's address.
    m_eth1->log.onSend = [&](const uint8_t* f, size_t) {
        if (Get16(f + 14) != LinkFrame::kScanLength)
            return;
        // Addressed to eth1's own address, so the frame passes the destination check and it is the
        // adapter check that has to reject it.
        const Bytes id = IdentFrame("Fake\nHw V1.10\nSw V1.35", kHost2);
        m_eth1->DispatchFrame(id.data(), id.size());
    };
    bool found = false;
    RunScan(kBroadcast, nullptr, &found);
    // Its state is left out: the module stays silent here, and how much fake
    // time the scan lets pass depends on the scheduler.
    EXPECT_EQ(m->Interface(), m_eth0);
    EXPECT_STREQ(m->Name(), "Mod");
    EXPECT_GT(m_eth1->GetDrops().wrongAdapter, 0u);
    EXPECT_EQ(m_kest->ModuleCount(), 1u);
}

TEST(AdapterChoice, OnlySelectedOrPhysicalWiredAdaptersAreOpened)
{
    namespace fs = std::filesystem;
    // The process number keeps test runs that share a temporary directory apart.
    const fs::path root = fs::path(::testing::TempDir()) / ("sysnet-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Imitates the system's directory of network devices: a "device" entry marks real hardware,
    // and "wireless" or "phy80211" marks a radio. Names without any entry are virtual.
    for (const char* dev : {"eth0/device", "enp3s0/device", "wlp2s0/device", "wlp2s0/wireless", "docker0", "br-1a2b",
                            "veth12", "wlan0/device", "wlan0/phy80211"})
        fs::create_directories(root / dev);
    KestOptions none;
    none.sysNetDir = root.string();
    KestOptions chosen = none;
    // A list of names replaces the automatic choice. The virtual veth12 is opened because it is
    // named, and the physical eth0 is left out because it is not.
    chosen.adapters = {"enp3s0", "veth12"};
    struct Case {
        const char* name;
        bool loopback;
        bool ethernet;
        bool withNone;
        bool withChosen;
    };
    const Case cases[] = {
        {"eth0", false, true, true, false},     {"enp3s0", false, true, true, true},
        {"wlp2s0", false, true, false, false},  {"wlan0", false, true, false, false},
        {"docker0", false, true, false, false}, {"br-1a2b", false, true, false, false},
        {"veth12", false, true, false, true},   {"lo", true, false, false, false},
        {"enp3s0", false, false, false, false}, {"../eth0", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KestInternal::ShouldOpenAdapter(c.name, c.loopback, c.ethernet, none), c.withNone);
        EXPECT_EQ(KestInternal::ShouldOpenAdapter(c.name, c.loopback, c.ethernet, chosen), c.withChosen);
    }
    fs::remove_all(root);
}

TEST(LayerWithoutAdapters, RecordsTheErrorAndRefusesScans)
{
    KestOptions o;
    // Names an adapter that does not exist, so the layer starts with none. The constructor does
    // not fail; it records error -11, and later scans return false.
    o.adapters = {"no-such-adapter-here"};
    KestInternal kest(o);
    EXPECT_EQ(kest.DriverError().number, -11);
    const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(kest.Scan(bcast, nullptr));
}

} // namespace
