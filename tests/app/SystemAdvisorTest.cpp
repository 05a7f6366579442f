/*
 * Runs the advisor against a made-up machine: files below a temporary folder take the place of the
 * system's device and load figures, and a Facts value supplies the rights of the process. Tests of
 * a single piece of advice give the other sources good values, so that no unrelated line appears.
 * Advice is checked both as returned text and through the captured log. The load tests also use a
 * second thread, which waits on a fake clock that the test advances by hand.
 */
#include "app/SystemAdvisor.h"

#include "foundation/FakeClock.h"
#include "foundation/LogSink.h"
#include "support/MemorySink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Maps the path of each regular file below the root to its full text, so comparing two snapshots
// reveals added, removed and changed files. Directories are walked but not recorded.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            files[e.path().string()] = text.str();
        }
    return files;
}

class SystemAdvisorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // folder.
        ASSERT_TRUE(m_root.Create("dz_sys_"));
        m_previous = LogSink::Install(&sink);
    }
    void TearDown() override { LogSink::Install(m_previous); }

    void Governor(const std::string& cpu, const std::string& governor)
    {
        fs::path dir = fs::path(m_root.Path()) / "devices/system/cpu" / cpu / "cpufreq";
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // an advisor reads it.
        std::ofstream(dir / "scaling_governor") << governor << "\n";
    }
    const std::string& Root() const { return m_root.Path(); }

    MemorySink sink;

private:
    TempFolder m_root;
    LogSink* m_previous = nullptr;
};

TEST_F(SystemAdvisorTest, NamesSlowGovernorsAndMissingRightsAndChangesNothing)
{
    Governor("cpu0", "powersave");
    Governor("cpu1", "performance");
    Governor("cpu2", "schedutil");
    Governor("cpufreq", "powersave"); // not a processor
    const auto before = Snapshot(Root());

    // The values are a real-time priority limit of 0, no right to raise the priority, no raw
    // network right and no other way to ask for one. With the slow governors this makes three
    // pieces of advice, in the order checked below.
    SystemAdvisor advisor(Root(), SystemAdvisor::Facts{0, false, false, {}});
    const auto advice = advisor.Advise();
    ASSERT_EQ(advice.size(), 3u);
    // Slow processors share one line, each with its governor; cpu1 already runs at "performance"
    // and is left out.
    EXPECT_NE(advice[0].find("cpu0 (powersave), cpu2 (schedutil)"), std::string::npos) << advice[0];
    EXPECT_EQ(advice[0].find("cpu1"), std::string::npos);
    EXPECT_EQ(advice[0].find("cpufreq"), std::string::npos);
    EXPECT_NE(advice[1].find("RLIMIT_RTPRIO"), std::string::npos);
    EXPECT_NE(advice[2].find("CAP_NET_RAW"), std::string::npos);
    for (const std::string& line : advice)
        EXPECT_TRUE(sink.Contains("PC advice: " + line));

    // The snapshot is compared after both Advise and Restore, so neither may leave a trace in the
    // tree.
    advisor.Restore();
    EXPECT_EQ(Snapshot(Root()), before);
}

TEST_F(SystemAdvisorTest, WellSetUpMachineGetsNoAdvice)
{
    Governor("cpu0", "performance");
    struct Case {
        SystemAdvisor::Facts facts;
    };
    // Either priority right is enough: the first case has a limit of 50 without the right to raise
    // the priority, the second has that right with a limit of 0.
    for (Case c : {Case{{50, false, true, {}}}, Case{{0, true, true, {}}}}) {
        SystemAdvisor advisor(Root(), c.facts);
        EXPECT_TRUE(advisor.Advise().empty());
    }
    EXPECT_TRUE(sink.lines.empty());
}

// A process without the capability may still get raw sockets from the
// helper: the advice says "no access" only when that way is closed too, and
// then gives the reason it was refused.
TEST_F(SystemAdvisorTest, RawAccessIsDeniedOnlyWhenTheOtherWayRefusesToo)
{
    Governor("cpu0", "performance");
    struct Case {
        const char* what;
        bool capability;
        bool askable, served;
        const char* expected; // the advice line, "" for none
    };
    const Case cases[] = {
        {"capability held", true, true, false, ""},
        {"served by the helper", false, true, true, ""},
        {"refused by the helper", false, true, false,
         "no raw network access (not in the group): only the simulation back-end can run"},
        {"no other way", false, false, false,
         "no raw network access (CAP_NET_RAW): only the simulation back-end can run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        SystemAdvisor::Facts facts;
        // With this limit and the "performance" governor, raw network access is the only thing
        // left to advise on.
        facts.rtPriorityLimit = 50;
        facts.canUseRawNetwork = c.capability;
        if (c.askable)
            facts.askRawNetwork = [&asked, &c](std::string* why) {
                ++asked;
                if (!c.served)
                    *why = "not in the group";
                return c.served;
            };
        const auto advice = SystemAdvisor(Root(), facts).Advise();
        // The other way is asked exactly once, and only if the capability is missing and a
        // callback is set. When the capability is held, the callback must stay untouched.
        EXPECT_EQ(asked, c.capability || !c.askable ? 0 : 1);
        if (*c.expected == 0) {
            // The message is evaluated only if the expectation fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(advice.empty()) << advice.front();
        } else {
            ASSERT_EQ(advice.size(), 1u);
            EXPECT_EQ(advice[0], c.expected);
        }
    }
}

TEST_F(SystemAdvisorTest, ReadsCapabilitiesFromTheStatusText)
{
    const std::string status = Root() + "/status";
    // Bits 13 (raw network) and 23 (nice).
    std::ofstream(status) << "Name:\tx\nCapEff:\t0000000000802000\n";
    // The mask 0x802000 is 0x800000 (bit 23) plus 0x2000 (bit 13), so both rights are found. The
    // second text keeps only 0x2000, which leaves the raw network right alone.
    SystemAdvisor::Facts facts = SystemAdvisor::ReadFacts(status);
    EXPECT_TRUE(facts.canUseRawNetwork);
    EXPECT_TRUE(facts.canRaisePriority);
    std::ofstream(status) << "CapEff:\t0000000000002000\n";
    facts = SystemAdvisor::ReadFacts(status);
    EXPECT_TRUE(facts.canUseRawNetwork);
    EXPECT_FALSE(facts.canRaisePriority);
}

TEST_F(SystemAdvisorTest, ABatteryThatPowersTheSystemGetsTheLaptopAndTheBatteryAdvice)
{
    struct Supply {
        const char *name, *type, *scope, *status, *online;
    };
    struct Case {
        const char* what;
        std::vector<Supply> supplies;
        bool battery, onBattery;
    };
    // A battery with scope "Device" belongs to a peripheral and does not make the PC a laptop. A
    // charging battery with mains online counts as present but not in use, while a discharging one
    // counts as in use even if no mains entry exists.
    const Case cases[] = {
        {"desktop", {{"AC", "Mains", "", "", "1"}}, false, false},
        {"mouse battery only", {{"hidpp_battery_0", "Battery", "Device", "Discharging", ""}}, false, false},
        {"laptop on mains", {{"BAT0", "Battery", "", "Charging", ""}, {"AC", "Mains", "", "", "1"}}, true, false},
        {"laptop unplugged", {{"BAT0", "Battery", "", "Discharging", ""}, {"AC", "Mains", "", "", "0"}}, true, true},
        {"tablet without a mains entry", {{"BAT1", "Battery", "", "Discharging", ""}}, true, true},
    };
    for (const Case& c : cases) {
        // Each case has its own root, named after the case, so supplies written for an earlier one
        // cannot affect it.
        const fs::path supplies = fs::path(Root()) / c.what / "class/power_supply";
        for (const Supply& supply : c.supplies) {
            fs::create_directories(supplies / supply.name);
            const std::pair<const char*, const char*> files[] = {
                {"type", supply.type}, {"scope", supply.scope}, {"status", supply.status}, {"online", supply.online}};
            // Only fields with text become files, so the advisor also meets supplies that lack
            // some entries.
            for (const auto& [file, text] : files)
                if (*text)
                    std::ofstream(supplies / supply.name / file) << text << "\n";
        }
        SystemAdvisor advisor((fs::path(Root()) / c.what).string(), SystemAdvisor::Facts{50, true, true, {}});
        EXPECT_EQ(advisor.HasBattery(), c.battery) << c.what;
        EXPECT_EQ(advisor.IsOnBattery(), c.onBattery) << c.what;
        const std::vector<std::string> advice = advisor.Advise();
        const auto says = [&advice](const char* part) {
            for (const std::string& line : advice)
                if (line.find(part) != std::string::npos)
                    return true;
            return false;
        };
        EXPECT_EQ(says("desktop PC is recommended"), c.battery) << c.what;
        EXPECT_EQ(says("runs on its battery"), c.onBattery) << c.what;
    }
}

TEST_F(SystemAdvisorTest, TheLoadWaitEndsAfterThreeQuietSamplesInARowOrAtItsTimeOut)
{
    struct Case {
        std::vector<int> busyPercent; // of each sample interval, the last repeated
        bool settles;
        int samples; // read after the first
    };
    // Quiet means below 10 %, three times in a row. In the second case samples 2 and 3 are quiet,
    // the 40 % of sample 4 starts the count again, and samples 5 to 7 complete it. At a constant
    // 60 % the wait runs out after 5000 / 500 = 10 samples.
    const Case cases[] = {
        {{2}, true, 3}, {{60, 5, 5, 40, 5, 5, 5}, true, 7}, {{60}, false, 10}, // 5 s of 500 ms samples
    };
    const std::string stat = Root() + "/stat";
    constexpr int64_t Interval = 500000;
    for (const Case& c : cases) {
        // The times up to sample k: 1000 ticks per interval, busy as the case says.
        const auto write = [&](int k) {
            // The counters are running totals, so the load has to come from the difference between
            // two samples. At 60 % the first interval goes from 0 busy and 5000 idle to 600 and
            // 5400: 600 of 1000 new ticks, although the totals alone would give 10 %.
            unsigned long long busy = 0, idle = 5000;
            for (int i = 0; i < k; ++i) {
                const int percent = c.busyPercent[std::min<std::size_t>(i, c.busyPercent.size() - 1)];
                busy += 10 * percent;
                idle += 1000 - 10 * percent;
            }
            std::ofstream(stat, std::ios::trunc) << "cpu  " << busy << " 0 0 " << idle << " 0 0 0 0 0 0\ncpu0 1 2\n";
        };
        // The starting totals must exist before the waiter takes its first sample; that reading is
        // not counted in the expected samples.
        write(0);
        FakeClock clock;
        const int64_t start = clock.NowMicros();
        SystemAdvisor advisor(Root(), SystemAdvisor::Facts{50, true, true, {}}, stat);
        // This flag is polled while the waiter runs, so it is atomic. The plain result is read
        // only after the join.
        std::atomic<bool> done{false};
        bool settled = false;
        std::thread waiter([&] {
            settled = advisor.WaitForQuietLoad(clock, 10, 5000, 500);
            done = true;
        });
        int samples = 0;
        // Each wake-up finds the times of its interval; the bound only ends a broken run.
        const auto broken = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done && std::chrono::steady_clock::now() < broken) {
            const int64_t deadline = clock.EarliestDeadline();
            // A deadline that is not in the future has already been served, and the waiter has yet
            // to set its next one. Skipping it keeps a sample from being counted twice.
            if (deadline != INT64_MAX && deadline > clock.NowMicros()) {
                // The new totals are written before the clock moves, because the advance wakes the
                // waiter, which then reads the file. A deadline 1500000 microseconds after the
                // start gives k = 3.
                write(static_cast<int>((deadline - start) / Interval));
                ++samples;
                clock.AdvanceMicros(deadline - clock.NowMicros());
            }
            std::this_thread::yield();
        }
        // If the bound was reached, the waiter has to be stopped first, or the join would block.
        if (!done)
            advisor.Stop();
        waiter.join();
        EXPECT_EQ(settled, c.settles) << c.busyPercent[0];
        EXPECT_EQ(samples, c.samples) << c.busyPercent[0];
    }
    // The sink has gathered the log of all three cases, so both outcomes are looked up once after
    // the loop.
    EXPECT_TRUE(sink.Contains("system load settled below 10 %"));
    EXPECT_TRUE(sink.Contains("PC advice: the system load is still 60.0 % after 5 s"));
}

TEST_F(SystemAdvisorTest, StopEndsTheLoadWaitAtOnce)
{
    const std::string stat = Root() + "/stat";
    std::ofstream(stat) << "cpu  10 0 0 10 0 0 0 0\n";
    FakeClock clock;
    SystemAdvisor advisor(Root(), SystemAdvisor::Facts{50, true, true, {}}, stat);
    std::thread waiter([&] { EXPECT_FALSE(advisor.WaitForQuietLoad(clock)); });
    // Nobody advances the clock here, so the wait can end only through Stop. The call may come
    // before the waiter has begun to wait, and must take effect then too.
    advisor.Stop();
    waiter.join();
    SystemAdvisor unreadable(Root(), SystemAdvisor::Facts{50, true, true, {}}, Root() + "/missing");
    // This wait runs on the test's own thread with nobody to stop it, so an unreadable load file
    // must make it return false by itself.
    EXPECT_FALSE(unreadable.WaitForQuietLoad(clock));
}

} // namespace
