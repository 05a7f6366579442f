#include "parameters/Parameters.h"

#include "app/AppContext.h"
#include "foundation/FakeClock.h"
#include "foundation/UiMessageQueue.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/TableFiles.h"
#include "support/ReadersAtWork.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using paramtest::ParameterFolderTest;
using paramtest::ReadBytes;
using paramtest::WriteBytes;

namespace {

class FakeToolUseTime : public ToolUseTimeSource {
public:
    double GetToolUseTime() override { return minutes; }
    void SetToolUseTime(double m) override
    {
        minutes = m;
        ++sets;
    }
    double minutes = 0.0;
    int sets = 0;
};

// Opens the table files from a fresh folder whose variable file holds `vars`,
// in a context whose stopwatch runs on a fake clock, with a fake tool use time.
class VariablesTest : public ParameterFolderTest {
protected:
    void Start(const std::string& vars)
    {
        WriteBytes(Path("VariableTable.txt"), vars);
        m_keeper = std::make_unique<Parameters>();
        Parameters::OpenParameterFiles();
        m_keeper->BindToolUseTime(&m_toolTime);
        m_keeper->LoadVariables(VariableTableFile); // as at start; also clears the sets of earlier tests
    }
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        Start("");
    }
    void TearDown() override
    {
        m_keeper.reset(); // last view: closes the table files
        ParameterFolderTest::TearDown();
    }
    // Reopens everything with a new variable file and loads it as at start.
    void Restart(const std::string& vars)
    {
        m_keeper.reset();
        Start(vars);
    }
    Parameters& View() { return *m_keeper; }
    std::string VariableFileText() { return ReadBytes(Path("VariableTable.txt")); }

    FakeClock m_clock;
    AppContext m_context{m_clock};
    FakeToolUseTime m_toolTime;

private:
    std::unique_ptr<Parameters> m_keeper;
};

TEST_F(VariablesTest, LocalsBelongToTheViewGlobalsAreSharedByCopy)
{
    Parameters a, b;
    EXPECT_EQ(a.GetVar(36), -1.0); // no G word given
    EXPECT_EQ(a.GetVar(0), 0.0);
    a.SetVar(5, 3.0);
    a.SetVar(99, 4.0);
    EXPECT_EQ(a.GetVar(5), 3.0);
    EXPECT_EQ(b.GetVar(5), 0.0);

    a.SetVar(100, 7.0);
    EXPECT_EQ(a.GetVar(100), 7.0);
    EXPECT_TRUE(Parameters::IsChanged(100));
    b.CopyVars(a, 100, 100); // the globals alone
    EXPECT_EQ(b.GetVar(100), 7.0);
    EXPECT_EQ(b.GetVar(5), 0.0);

    Parameters c(a); // a copy is a view of its own with the same values
    EXPECT_EQ(c.GetVar(5), 3.0);
    EXPECT_EQ(c.GetVar(100), 7.0);
    EXPECT_EQ(Parameters::GetOpenCount(), 4); // keeper, a, b, c
}

TEST_F(VariablesTest, NumbersOutsideTheStoreAreIgnored)
{
    Parameters& v = View();
    v.SetVar(1000, 1.0);
    v.SetVar(-1, 1.0);
    EXPECT_EQ(v.GetVar(1000), 0.0);
    EXPECT_EQ(v.GetVar(-1), 0.0);
    for (int n = 100; n <= 999; ++n)
        ASSERT_FALSE(Parameters::IsChanged(n)) << n;
}

TEST_F(VariablesTest, GlobalsComeFromTheFileAndOnlyChangesAreWritten)
{
    const std::string file = "#123=4.5\r\n#200=abc\r\nother line\r\n";
    Restart(file);
    Parameters& v = View();
    EXPECT_EQ(v.GetVar(123), 4.5);
    EXPECT_EQ(v.GetVar(200), 0.0); // not a number
    EXPECT_EQ(v.GetVar(124), 0.0);
    EXPECT_FALSE(Parameters::IsChanged(124));

    v.SaveChangedVariables();
    EXPECT_EQ(VariableFileText(), file); // nothing changed, nothing written

    v.SetVar(124, 1.0);
    v.SetVar(123, 0.1);
    v.SaveChangedVariables();
    EXPECT_EQ(VariableFileText(), "#123=0.1\r\n#200=abc\r\nother line\r\n#124=1.0\r\n");
    EXPECT_FALSE(Parameters::IsChanged(124));
}

// Saved when changed, exported and read again at the next start, a variable
// of any finite size keeps its value.
TEST_F(VariablesTest, ValuesOfAnySizeSurviveSaveExportAndRestart)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{5e9, "5e+09"},
                 {-5e9, "-5e+09"},
                 {1e10, "1e+10"},
                 {-1e12, "-1e+12"},
                 {1e300, "1e+300"},
                 {-1e-300, "-1e-300"},
                 {4294967295.0, "4294967295.0"},
                 {0.1, "0.1"},
                 {2.0 / 3.0, "0.6666666666666666"}};
    Parameters& v = View();
    for (size_t i = 0; i < std::size(cases); ++i)
        v.SetVar(300 + static_cast<int>(i), cases[i].value);
    v.SaveChangedVariables();

    Restart(VariableFileText());
    ParaFile out(ParaFile::SectionWriter);
    ASSERT_TRUE(out.Create(Path("export.ini")));
    View().PutLoadedVariables(out);
    std::string expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int n = 300 + static_cast<int>(i);
        EXPECT_EQ(View().GetVar(n), cases[i].value) << n;
        expected += "#" + std::to_string(n) + "=" + cases[i].text + "\r\n";
    }
    EXPECT_EQ(out.Serialize(), expected);
}

TEST_F(VariablesTest, VariableMissingAtStartIsReadLazilyFromTheFile)
{
    Parameters& v = View();
    VariableTableFile.SetValue("#150", "2.5"); // not in the file at start: read on first use
    EXPECT_FALSE(Parameters::IsLoaded(150));
    EXPECT_EQ(v.GetVar(150), 2.5);
    EXPECT_TRUE(Parameters::IsLoaded(150));
    EXPECT_FALSE(Parameters::IsChanged(150));
}

TEST_F(VariablesTest, StopwatchCountsMillisecondsAndIsNeverSaved)
{
    Parameters& v = View();
    v.SetVar(999, 5000);
    EXPECT_EQ(v.GetVar(999), 5000.0);
    m_clock.AdvanceMicros(250000);
    EXPECT_EQ(v.GetVar(999), 5250.0);
    Parameters other;
    EXPECT_EQ(other.GetVar(999), 5250.0); // one stopwatch for every view
    v.SaveChangedVariables();
    EXPECT_EQ(VariableFileText(), "");
}

TEST_F(VariablesTest, ToolUseTimeIsLiveAndSyncedWhenSaving)
{
    Parameters& v = View();
    m_toolTime.minutes = 12.5;
    v.SetVar(929, 7.0);
    EXPECT_EQ(v.GetVar(929), 12.5);
    v.SaveChangedVariables(); // #928 is 0: the slot is written as set
    EXPECT_EQ(VariableFileText(), "#929=7.0\r\n");

    v.SetVar(928, 1.0);
    v.SaveChangedVariables();
    EXPECT_EQ(VariableFileText(), "#929=12.5\r\n#928=1.0\r\n");

    Restart("#929=33.25\r\n");
    EXPECT_EQ(m_toolTime.minutes, 33.25);
}

TEST_F(VariablesTest, LetterVariables)
{
    struct Case {
        char letter;
        int index;
    };
    for (const Case& c : {Case{'A', 30}, Case{'F', 35}, Case{'Z', 55}, Case{'z', 66}})
        EXPECT_EQ(Parameters::LetterVarIndex(c.letter), c.index) << c.letter;

    struct IndexCase {
        char letter;
        int k;
        int index;
    };
    for (const IndexCase& c :
         {IndexCase{'P', 0, 56}, IndexCase{'P', 3, 59}, IndexCase{'P', 9, 65}, IndexCase{'P', 10, -1},
          IndexCase{'#', 29, 29}, IndexCase{'#', 50, -1}, IndexCase{'#', 100, 100}, IndexCase{'#', 999, 999},
          IndexCase{'#', 1000, -1}, IndexCase{'Q', 1, -1}})
        EXPECT_EQ(Parameters::LetterIndexVarIndex(c.letter, c.k), c.index) << c.letter << c.k;

    Parameters& v = View();
    v.SetLetterVar('Z', 1.5);
    EXPECT_EQ(v.GetVar(55), 1.5);
    v.SetLetterVar('z', 2.5);
    EXPECT_EQ(v.GetVar(66), 2.5);
    v.SetLetterIndexVar('P', 3, 4.5);
    EXPECT_EQ(v.GetVar(59), 4.5);
    v.SetVar(50, 8.0);
    v.SetLetterIndexVar('#', 50, 9.0); // ignored
    EXPECT_EQ(v.GetVar(50), 8.0);
    EXPECT_EQ(v.GetLetterIndexVar('#', 50), 0.0);
}

TEST_F(VariablesTest, CopyVarsCopiesTheRangeOfLocalsAndAllGlobals)
{
    Parameters source, target;
    for (int i = 0; i < 100; ++i) {
        source.SetVar(i, i + 1.0);
        target.SetVar(i, -1.0);
    }
    source.SetVar(500, 5.0);
    target.CopyVars(source, 30, 100);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(target.GetVar(i), -1.0) << i;
    for (int i = 30; i < 100; ++i)
        EXPECT_EQ(target.GetVar(i), i + 1.0) << i;
    EXPECT_EQ(target.GetVar(500), 5.0);

    Parameters clipped;
    clipped.CopyVars(source, -5, 150); // reported; only in-range locals are copied
    EXPECT_EQ(clipped.GetVar(0), 1.0);
    EXPECT_EQ(clipped.GetVar(99), 100.0);
    EXPECT_TRUE(m_log.Contains("start >= 0 && start <= end && end <= MinGlobal"));
}

// A copy takes only what changed since the last copy between the same two
// views; whatever happened in between, the copy must equal the source.
TEST_F(VariablesTest, CopiedGlobalsEqualTheSourceWhateverChangedInBetween)
{
    std::optional<Parameters> views[3];
    for (auto& v : views)
        v.emplace();
    std::mt19937 random(20261216);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const double values[] = {0.0, -0.0, 1.0, 2.5, std::nan(""), 7.0};
    auto randomGlobal = [&] {
        int n;
        do
            n = 100 + pick(900);
        while (n == 929 || n == 999); // the tool time and the stopwatch live elsewhere
        return n;
    };
    auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    int copies = 0;
    for (int step = 0; step < 4000; ++step) {
        const int op = pick(20);
        Parameters& a = *views[pick(3)];
        if (op < 12) {
            // Bursts now and then overrun the change log.
            const int writes = pick(10) == 0 ? 17 + pick(20) : 1 + pick(3);
            for (int w = 0; w < writes; ++w)
                a.SetVar(randomGlobal(), values[pick(6)]);
        } else if (op < 18) {
            const int from = pick(3), to = pick(3);
            Parameters& source = *views[from];
            views[to]->CopyVars(source, 0, 0);
            ++copies;
            for (int n = 100; n <= 998; ++n) {
                if (n == 929)
                    continue;
                ASSERT_TRUE(same(views[to]->GetVar(n), source.GetVar(n)))
                    << "#" << n << " at step " << step << " copied from view " << from << " to " << to;
            }
        } else if (op == 18) {
            a = *views[pick(3)];
        } else {
            // A new view in the old one's place is not taken for it.
            const int i = pick(3);
            views[i].reset();
            views[i].emplace();
        }
    }
    EXPECT_GT(copies, 1000);
}

TEST_F(VariablesTest, AChangeMadeWhileACopyRunsIsTakenByTheNextCopy)
{
    Parameters source, target;
    ReadersAtWork copier(1, [&](int) { target.CopyVars(source, 0, 0); });
    for (int i = 1; i <= 20000; ++i) {
        copier.Paced(i, 200);
        source.SetVar(100 + i % 50, i);
    }
    copier.Stop();
    target.CopyVars(source, 0, 0);
    for (int n = 100; n < 150; ++n)
        EXPECT_EQ(target.GetVar(n), source.GetVar(n)) << n;
}

TEST_F(VariablesTest, ArchiveImportAfterStartLeavesMachineStateValues)
{
    Restart("#905=9.0\r\n#100=1.0\r\n");
    Parameters::SetStartupDone();
    WriteBytes(Path("archive.ini"), "[Variables]\r\n#905=1\r\n#100=3\r\n");
    ParaFile archive(ParaFile::SectionReader);
    ASSERT_TRUE(archive.OpenSection(Path("archive.ini"), "Variables"));
    Parameters& v = View();
    v.LoadVariables(archive);
    EXPECT_EQ(v.GetVar(905), 9.0);
    EXPECT_EQ(v.GetVar(100), 3.0);

    // Then the import puts the archive's values into the variable file.
    v.PutLoadedVariables(VariableTableFile);
    EXPECT_EQ(VariableFileText(), "#905=9.0\r\n#100=3.0\r\n");
}

TEST_F(VariablesTest, ExportAppendsLoadedVariablesInOrder)
{
    Restart("#300=3\r\n#101=1\r\n");
    Parameters& v = View();
    v.SetVar(200, 2.0);
    ParaFile out(ParaFile::SectionWriter);
    ASSERT_TRUE(out.Create(Path("export.ini")));
    out.AddSection("Variables");
    v.PutLoadedVariables(out);
    EXPECT_EQ(out.Serialize(), "[Variables]\r\n#101=1.0\r\n#200=2.0\r\n#300=3.0\r\n");
    EXPECT_TRUE(m_log.Contains("#PARAFILE SyncFile called"));
}

// A failed save, on the GUI thread or a worker, reaches the GUI only as a
// message posted to the context's queue and drained on this thread.
TEST_F(VariablesTest, FailedSaveIsPostedForTheGuiAndLogged)
{
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "worker" : "GUI thread");
        Restart("");
        {
            std::lock_guard<std::mutex> g(m_log.m);
            m_log.lines.clear();
        }
        Parameters& v = View();
        v.SetVar(100, 1.0);
        std::filesystem::remove_all(m_folder);
        if (onWorker)
            std::thread([&v] { v.SaveChangedVariables(); }).join();
        else
            v.SaveChangedVariables();
        std::vector<std::string> shown;
        m_context.UiMessages().Drain([&](UiMessage& m) {
            const auto& text = std::get<ParameterMessage>(m);
            shown.push_back(text.title + "|" + text.text);
        });
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(std::string(SaveFailedTitle) + "|Could not save to " + VariableTableFile.GetName(), 0),
                  0u)
            << shown[0];
        EXPECT_TRUE(m_log.Contains("#PARAMETERS Parameterfile could not be written."));
        EXPECT_FALSE(Parameters::IsChanged(100));
        EXPECT_TRUE(VariableTableFile.IsModified()); // written again when the file is closed
        std::filesystem::create_directories(m_folder);
    }
}

// The worker and the GUI thread set variables of one view while saves run:
// every variable must end up in the file with its last value. Each round sets
// every variable once, so a single lost mark leaves a stale value behind.
TEST_F(VariablesTest, ConcurrentSettersLoseNothingWhileSaving)
{
    Parameters& v = View();
    for (int round = 1; round <= 40; ++round) {
        std::atomic<int> running{2};
        auto setter = [&](int first) {
            for (int n = 100 + first; n < 900; n += 2)
                v.SetVar(n, round);
            running.fetch_sub(1);
        };
        std::thread even(setter, 0);
        std::thread odd(setter, 1);
        while (running.load() > 0)
            v.SaveChangedVariables();
        even.join();
        odd.join();
        v.SaveChangedVariables();

        ParaFile check;
        ASSERT_TRUE(check.Load("VariableTable.txt"));
        ASSERT_EQ(check.GetLineCount(), 800u);
        for (int n = 100; n < 900; ++n) {
            std::string text;
            ASSERT_TRUE(check.GetValue(MakeVarKey(n), text)) << n;
            ASSERT_EQ(text, std::to_string(round) + ".0") << "#" << n << " in round " << round;
        }
    }
}

// A first read of a variable takes it from the file; a SetVar of the same
// variable on another thread at that moment must win all the same.
TEST_F(VariablesTest, FirstReadNeverOverwritesAConcurrentSet)
{
    Parameters& v = View();
    for (int round = 1; round <= 40; ++round) {
        for (int n = 100; n < 900; ++n)
            VariableTableFile.RemoveKey(MakeVarKey(n));
        v.LoadVariables(VariableTableFile); // nothing loaded
        for (int n = 100; n < 900; ++n)
            VariableTableFile.SetValue(MakeVarKey(n), "5"); // read lazily from here on
        std::thread reader([&] {
            double sum = 0;
            for (int n = 100; n < 900; ++n)
                sum += v.GetVar(n);
            EXPECT_GE(sum, 0.0);
        });
        std::thread writer([&] {
            for (int n = 100; n < 900; ++n)
                v.SetVar(n, 1000 + round);
        });
        reader.join();
        writer.join();
        for (int n = 100; n < 900; ++n)
            ASSERT_EQ(v.GetVar(n), 1000 + round) << "#" << n << " in round " << round;
    }
}

} // namespace
