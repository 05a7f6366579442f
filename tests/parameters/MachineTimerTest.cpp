/*
 * Checks the counter of machine operating hours together with the lubrication and maintenance
 * reminders built on it. Each simulated second moves a fake clock and then ticks the timer, which
 * counts a second only when the tick before it was running too. Totals are kept scrambled in two
 * places, the storage file and a second copy, and the tests damage, remove or block these to see
 * which value survives. Reminders compare time or travel since the last service with limits in the
 * settings, and a limit must be exceeded, not just reached.
 */
#include "parameters/MachineTimer.h"
#include "foundation/FakeClock.h"
#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"
#include "foundation/encryptions.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include "ParameterTestSupport.h"
#include "support/MemorySink.h"
#include "support/OperatorMessages.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

namespace {

TEST(MachineTimerTextTest, FormatAndParseRunTime)
{
    // The text is days, hours, minutes and seconds with two trailing blanks: 90061 is 86400 + 3600
    // + 60 + 1. Days have at least three digits and grow beyond that, so the width is not fixed.
    // Every row is also parsed back to the same number.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "000-00:00:00  "},
        {90061, "001-01:01:01  "},
        {86399, "000-23:59:59  "},
        {86400LL * 1000, "1000-00:00:00  "},
        {86400LL * 30000 + 59, "30000-00:00:59  "}, // beyond 32-bit seconds
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(MachineTimer::FormatRunTime(seconds), text);
        EXPECT_EQ(MachineTimer::ParseRunTime(text), seconds) << text;
    }
}

TEST(MachineTimerTextTest, MalformedRunTimeTextsCountAsZero)
{
    // A malformed text gives the same 0 as a genuine zero run time, so the result alone cannot
    // tell the two apart.
    for (const char* text : {"", "LEN-Error", "CRC-Error", "12:00:00", "-", "001-", "001-01:01", "001-0a:01:01",
                             "x01-01:01:01", "001-01-01-01", "-01:01:01"})
        EXPECT_EQ(MachineTimer::ParseRunTime(text), 0) << '"' << text << '"';
}

// The timer on a private "storage.txt", a private second copy and a fake
// clock that serves as the calendar.
class MachineTimerTest : public paramtest::ParameterFolderTest {
protected:
    static constexpr int64_t kStart = 1765000000; // a calendar second in 2025

    // The timer is not made here but at the first call of Timer(), so a test can still prepare the
    // storage, the settings and the path of the second copy.
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        m_registryPath = m_root + "/state/operating-hours.txt";
        m_storage = std::make_unique<ParaFile>(ParaFile::WholeFile);
        m_storage->Load("storage.txt");
    }
    // The timer was built on *m_storage, so it has to go before the storage does.
    void TearDown() override
    {
        m_timer.reset();
        m_storage.reset();
        ParameterFolderTest::TearDown();
    }

    MachineTimer& Timer()
    {
        // The calendar is kStart plus the whole seconds of the fake clock, so one AdvanceMicros
        // call moves both. After m_timer.reset() the next call builds a new timer from what is
        // stored, which stands for a program restart.
        if (!m_timer)
            m_timer = std::make_unique<MachineTimer>(
                *m_storage, m_settings, [this] { return kStart + m_clock.NowMicros() / 1000000; }, m_registryPath);
        return *m_timer;
    }
    // One call of the main window's one-second timer.
    void Second(bool running)
    {
        // The clock moves first, so the tick sees the new second; the first tick of a test runs at
        // kStart + 1.
        m_clock.AdvanceMicros(1000000);
        Timer().Tick(running);
    }
    std::string StoredTotal()
    {
        std::string v;
        Parameters::GetString(*m_storage, "SysHiRooT", v);
        return encryptions::Unscramble(v);
    }
    std::string RegistryTotal()
    {
        StoreRegistry reg(m_registryPath);
        std::string v;
        reg.ReadValue(v);
        return encryptions::Unscramble(v);
    }
    void WriteRegistry(const std::string& text)
    {
        StoreRegistry reg(m_registryPath);
        ASSERT_TRUE(reg.WriteValue(text));
    }

    FakeClock m_clock{0};
    GeneralSettings m_settings;
    std::string m_registryPath;
    std::unique_ptr<ParaFile> m_storage;
    std::unique_ptr<MachineTimer> m_timer;
};

TEST_F(MachineTimerTest, AnHourOfTicksCountsTimeTravelAndDueService)
{
    m_settings.LubeOpMins = 30;
    m_settings.MaintOpHours = 1;
    int lubrications = 0;
    Second(false);
    EXPECT_EQ(Timer().GetTotalRunTimeText(), "000-00:00:00  ");
    // The 3600 running ticks follow an idle one, so they count 3599 seconds. In round s the timer
    // stands at s seconds, and travel is added before the check.
    for (int s = 0; s < 3600; ++s) {
        Second(true);
        Timer().AddTravel(2.5);
        if (Timer().CheckLubeRequired())
            ++lubrications;
    }
    EXPECT_EQ(Timer().GetTotalRunTimeText(), "000-00:59:59  ") << "the first busy tick has no predecessor";
    Second(true);
    EXPECT_EQ(Timer().GetRunTimeText(), "000-01:00:00  ");
    EXPECT_EQ(Timer().GetTotalRunTime(), 3600);
    // First check (a fresh installation) and after 30 minutes and one second.
    EXPECT_EQ(lubrications, 2);
    // The second lubrication falls in round 1801, the first with more than 1800 seconds, and
    // clears the travel including that round's. Rounds 1802 to 3599 remain: 1798 times 2.5, or
    // 4495.
    EXPECT_NEAR(Timer().GetTravelDistance(), 2.5 * (3599 - 1801), 1e-6) << "travel after the last lubrication";

    EXPECT_FALSE(Timer().CheckMaintenanceRequired()) << "exactly one hour is not more than one";
    Second(true);
    EXPECT_TRUE(Timer().CheckMaintenanceRequired());
    EXPECT_EQ(Timer().GetMaintenanceMessage(),
              "The machine has been operated for more than 1 hours\nsince the last maintenance. Please schedule a "
              "machine\nmaintenance as soon as possible.");
    Timer().ClearMaintenance();
    EXPECT_FALSE(Timer().CheckMaintenanceRequired());
    // Clearing the maintenance also saves, so no change is left waiting in the storage.
    EXPECT_FALSE(m_storage->IsModified());

    // A new timer (the next program start) finds the stored values.
    m_timer.reset();
    Second(false);
    const double reloaded = Timer().GetTotalRunTime();
    EXPECT_GT(reloaded, 3601 - 21) << "at most the seconds since the last periodic save are lost";
    EXPECT_LE(reloaded, 3601);
    EXPECT_EQ(StoredTotal(), MachineTimer::FormatRunTime(static_cast<int64_t>(reloaded)));
    EXPECT_EQ(StoredTotal(), RegistryTotal());
}

TEST_F(MachineTimerTest, SavesAfterEveryTwentyOneCountedSeconds)
{
    Second(false);
    const std::string before = paramtest::ReadBytes(Path("storage.txt"));
    // The first of these ticks follows an idle one and does not count, so the file must still be
    // unchanged after 21 of them. The next tick brings the count to 21 and triggers the save.
    for (int s = 0; s < 21; ++s)
        Second(true); // 20 counted seconds
    EXPECT_EQ(paramtest::ReadBytes(Path("storage.txt")), before);
    Second(true);
    const std::string saved = paramtest::ReadBytes(Path("storage.txt"));
    EXPECT_NE(saved.find("RunTime=21.0\r\n"), std::string::npos);
    EXPECT_EQ(StoredTotal(), "000-00:00:21  ");
    EXPECT_EQ(RegistryTotal(), "000-00:00:21  ");
    Second(false);
    Second(true); // no predecessor running: not counted
    EXPECT_EQ(Timer().GetRunTime(), 21);
}

TEST_F(MachineTimerTest, LubricationByDistanceAndByCalendar)
{
    m_settings.LubeDistM = 2;
    Second(false);
    EXPECT_FALSE(Timer().CheckLubeRequired()) << "first check with no time limits";
    // The limit is in metres and the travel in millimetres: 2000 is exactly 2 m and not yet due,
    // and the next 0.001 tips it over.
    Timer().AddTravel(2000);
    EXPECT_FALSE(Timer().CheckLubeRequired());
    Timer().AddTravel(0.001);
    EXPECT_TRUE(Timer().CheckLubeRequired());
    EXPECT_EQ(Timer().GetTravelDistance(), 0);
    Second(false); // the forced save writes the cleared travel
    EXPECT_NE(paramtest::ReadBytes(Path("storage.txt")).find("TravelDistance=0.0\r\n"), std::string::npos);

    m_settings.LubeDistM = 0;
    m_settings.LubeTotMins = 10;
    // The idle tick above already used one second, so 599 more make exactly the ten minutes
    // allowed.
    m_clock.AdvanceMicros(599LL * 1000000); // 600 s since the lubrication
    EXPECT_FALSE(Timer().CheckLubeRequired());
    m_clock.AdvanceMicros(1000000);
    EXPECT_TRUE(Timer().CheckLubeRequired());
}

// The check runs every second: only a due lubrication writes a log line.
TEST_F(MachineTimerTest, OnlyADueLubricationIsLogged)
{
    MemorySink sink;
    LogSink* previous = LogSink::Install(&sink);
    const int mask = LogFilter::GetMask(), level = LogFilter::GetLevel();
    LogFilter::SetMask(0xFFF0);
    LogFilter::SetLevel(15);
    m_settings.LubeDistM = 1;
    Second(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Timer().CheckLubeRequired());
    // The answer is kept in a variable and checked after the old sink and filter are back, since
    // MemorySink lives only as long as this test.
    const bool quiet = !sink.Contains("travel=");
    Timer().AddTravel(1500);
    EXPECT_TRUE(Timer().CheckLubeRequired());
    LogSink::Install(previous);
    LogFilter::SetMask(mask);
    LogFilter::SetLevel(level);
    EXPECT_TRUE(quiet) << "a check with nothing due was logged";
    EXPECT_TRUE(sink.Contains("lubrication due, travel="));
}

TEST_F(MachineTimerTest, AStoredLubricationInTheFutureIsDueAtTheFirstCheck)
{
    // The stored time lies an hour ahead of the calendar, as after a clock was set back. Waiting
    // for it could delay the lubrication by that hour, so it is due at once; the check then stores
    // the present time and the second one is quiet.
    Parameters::SetDouble(*m_storage, "LastLubeAbsTime", static_cast<double>(kStart + 3600));
    Second(false);
    EXPECT_TRUE(Timer().CheckLubeRequired());
    EXPECT_FALSE(Timer().CheckLubeRequired());
}

TEST_F(MachineTimerTest, CalendarTimesBeyond2038)
{
    const int64_t year2100 = 4102444800;
    // The calendar adds kStart to the clock, so the clock gets only the difference to reach the
    // year 2100. The tick that follows adds the last second of 4102444801.
    m_clock.SetMicros((year2100 - kStart) * 1000000);
    m_settings.MaintTotDays = 1;
    Second(false);
    Timer().ClearMaintenance();
    EXPECT_GT(Timer().GetAbsTime(), INT32_MAX);
    std::string stored;
    ASSERT_TRUE(m_storage->GetValue("LastMaintAbsTime", stored));
    EXPECT_EQ(stored, "4102444801.0");
    // One day later to the second is still within the limit of one day; the next second is past
    // it.
    m_clock.AdvanceMicros(86400LL * 1000000);
    EXPECT_FALSE(Timer().CheckMaintenanceRequired());
    m_clock.AdvanceMicros(1000000);
    EXPECT_TRUE(Timer().CheckMaintenanceRequired());
    EXPECT_NEAR(Timer().GetDaysSinceMaintenance(), 1.0, 1e-4);
    EXPECT_EQ(Timer().GetMaintenanceMessage(),
              "The last maintenance was more than 1 days ago\nPlease schedule a machine maintenance as soon\nas "
              "possible.");
}

TEST_F(MachineTimerTest, TamperedCopiesAreDetectedAndTheValidOneWins)
{
    // One combination of the two stored copies, with the total that must win and the log line that
    // tells where it came from.
    struct Case {
        const char* what;
        std::string file;     // stored "SysHiRooT"; empty: missing
        std::string registry; // second copy; empty: missing
        double expected;
        const char* log;
    };
    const std::string s5000 = encryptions::Scramble(MachineTimer::FormatRunTime(5000));
    const std::string s7000 = encryptions::Scramble(MachineTimer::FormatRunTime(7000));
    std::string tampered = s7000;
    // The replacement depends on the letter found, so the text really changes whatever the
    // scrambling produced.
    tampered[3] = tampered[3] == 'A' ? 'B' : 'A';
    std::string edited = encryptions::Scramble("999-00:00:00  ");
    edited[5] = edited[5] == 'Q' ? 'R' : 'Q';
    // With two valid copies the larger one wins, so an old copy cannot turn the total back. A copy
    // that fails its check is ignored even if it claims more, and with none valid the total starts
    // from the user timer, here 42.
    const Case cases[] = {
        {"file only", s5000, "", 5000, "Warning: Restore RunTimer 1"},
        {"registry larger", s5000, s7000, 7000, "Warning: Restore RunTimer 2"},
        {"tampered registry", s5000, tampered, 5000, "Warning: Restore RunTimer 1"},
        {"edited file", edited, s7000, 7000, "Warning: Restore RunTimer 2"},
        {"both damaged", edited, tampered, 42, "Runtimer newly initialised"},
        {"unscrambled text", "001-00:00:00  ", s5000, 5000, "Warning: Restore RunTimer 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old timer goes before the storage is emptied, and the next Second() builds one that
        // has to load the prepared copies.
        m_timer.reset();
        m_storage->Clear();
        std::remove(m_registryPath.c_str());
        m_log.lines.clear();
        Parameters::SetDouble(*m_storage, "RunTime", 42);
        if (!c.file.empty())
            Parameters::SetString(*m_storage, "SysHiRooT", c.file);
        if (!c.registry.empty())
            WriteRegistry(c.registry);

        Second(false);
        EXPECT_EQ(Timer().GetTotalRunTime(), c.expected);
        EXPECT_TRUE(m_log.Contains(c.log));
        // Whichever copy won, both must now hold its value, so the damaged or missing one is
        // repaired.
        EXPECT_EQ(StoredTotal(), MachineTimer::FormatRunTime(static_cast<int64_t>(c.expected)));
        EXPECT_EQ(RegistryTotal(), MachineTimer::FormatRunTime(static_cast<int64_t>(c.expected)));
    }
}

TEST_F(MachineTimerTest, MissingRunTimeStartsTheUserTimerAndBothCopies)
{
    Second(false);
    std::string v;
    EXPECT_TRUE(m_storage->GetValue("RunTime", v));
    EXPECT_EQ(v, "0.0");
    EXPECT_TRUE(m_log.Contains("User Runtimer cleared"));
    EXPECT_TRUE(m_log.Contains("Runtimer newly initialised"));
    EXPECT_EQ(RegistryTotal(), "000-00:00:00  ");
    EXPECT_NE(paramtest::ReadBytes(Path("storage.txt")).find("SysHiRooT="), std::string::npos);
}

TEST_F(MachineTimerTest, ClearRunTimeKeepsTheTotal)
{
    Parameters::SetDouble(*m_storage, "RunTime", 100);
    Parameters::SetString(*m_storage, "SysHiRooT", encryptions::Scramble(MachineTimer::FormatRunTime(5000)));
    WriteRegistry(encryptions::Scramble(MachineTimer::FormatRunTime(5000)));
    Second(false);
    Timer().ClearRunTime();
    EXPECT_EQ(Timer().GetRunTimeText(), "000-00:00:00  ");
    // 5000 seconds are 1 hour, 23 minutes and 20 seconds.
    EXPECT_EQ(Timer().GetTotalRunTimeText(), "000-01:23:20  ");
}

TEST_F(MachineTimerTest, AnUnwritableSecondCopyReportsFalseAndTheFileCopyRemains)
{
    // A plain file stands where a folder is needed, so nothing can be created below it, whatever
    // rights the test runs with.
    paramtest::WriteBytes(m_root + "/blocker", "a file, not a folder");
    StoreRegistry reg(m_root + "/blocker/value.txt");
    EXPECT_FALSE(reg.WriteValue("abc"));
    // The old text shows that a failed read empties the variable instead of leaving it alone.
    std::string v = "old";
    reg.ReadValue(v);
    EXPECT_EQ(v, "");
    // The path is writable here; it is the line break in the value that gets refused.
    EXPECT_FALSE(StoreRegistry(m_registryPath).WriteValue("two\nlines"));

    // The path has to change before the first Second(), because Timer() hands it over when it
    // builds the timer.
    m_registryPath = m_root + "/blocker/value.txt";
    Parameters::SetDouble(*m_storage, "RunTime", 10);
    Parameters::SetString(*m_storage, "SysHiRooT", encryptions::Scramble(MachineTimer::FormatRunTime(600)));
    Second(false);
    EXPECT_EQ(Timer().GetTotalRunTime(), 600);
    EXPECT_EQ(StoredTotal(), "000-00:10:00  ");
}

} // namespace

TEST_F(MachineTimerTest, AnUnwritableStorageFileIsReportedOncePerFailure)
{
    OperatorMessages messages;
    const std::string path = Path("storage.txt");
    Second(false);
    // A folder in place of the file makes saving fail. Calling it with false removes whatever is
    // there, so the next save has to create the file anew.
    auto block = [&path](bool blocked) {
        std::filesystem::remove_all(path);
        if (blocked)
            std::filesystem::create_directory(path);
    };
    block(true);
    // The first tick does not count, so 49 seconds are counted and the periodic saves fall at 21
    // and 42.
    for (int s = 0; s < 50; ++s)
        Second(true); // two periodic saves fail
    Timer().ClearMaintenance();
    EXPECT_EQ(messages.SaveFailures(path), 1) << "once, not every second";
    EXPECT_EQ(Timer().GetRunTime(), 49) << "counting goes on";

    block(false);
    Timer().ClearMaintenance(); // works: a later failure is news again
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    block(true);
    EXPECT_FALSE(Timer().CheckMaintenanceRequired());
    EXPECT_EQ(messages.SaveFailures(path), 1);
    block(false);
}
