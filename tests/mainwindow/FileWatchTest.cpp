/*
 * Checks how file events become actions and how a folder of files is worked through in order. The
 * rule tests pass hand-made timestamps and made-up paths to FileWatchRules, then ask TakeSettled
 * for a decision, so they neither sleep nor need real files. Each follows the same order: set a
 * mode, watch a path, report events, ask at a later time. The queue tests run HotFolderQueue on
 * real files in a temporary folder, because its Next deletes from disk.
 */
#include "mainwindow/FileWatchRules.h"
#include "mainwindow/HotFolderQueue.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using WatchAction = FileWatchRules::Action;
using E = FileWatchRules::Event;
// Timestamps count microseconds, so 10 * Sec is ten seconds on the tests' own clock.
constexpr int64_t Sec = 1000000;

// Passed as the check that a settled path is still worth reporting; true for every path means none
// has vanished.
const auto Everything = [](const std::string&) { return true; };

// The action for path once its events settled at now; none when nothing settled.
WatchAction Taken(FileWatchRules& rules, int64_t now, bool busy = false)
{
    // Asking consumes the decision, so a second call at the same time moves on to another path or
    // finds nothing. The result None covers both "nothing settled" and "settled without an
    // action"; tests that must tell them apart also check Unsettled.
    const auto settled = rules.TakeSettled(now, busy, Everything);
    return settled ? settled->action : WatchAction::None;
}

TEST(FileWatchRulesTest, DecisionsByMode)
{
    struct Case {
        int mode;
        // Goes to Watch with the path. It turns AskReload into AskReimport in mode 1, and Reload
        // into None in mode 3.
        bool source;
        E event;
        bool watchedPath;
        bool busy;
        WatchAction action;
    };
    // Rows differ in few fields, so a failure points to one rule. A written file that is not the
    // watched one leads to nothing in mode 2, while a created or moved-in one counts as new. Busy
    // replaces an action that would otherwise be due, as the paired rows for modes 1 and 4 show.
    const Case cases[] = {
        {0, false, E::Written, true, false, WatchAction::None},
        {1, false, E::Written, true, false, WatchAction::AskReload},
        {1, false, E::MovedIn, true, false, WatchAction::AskReload}, // saved by rename
        {3, false, E::Written, true, false, WatchAction::Reload},
        {1, true, E::Written, true, false, WatchAction::AskReimport},
        {3, true, E::Written, true, false, WatchAction::None},
        {1, false, E::Written, true, true, WatchAction::Busy},
        {2, false, E::Written, true, false, WatchAction::None},
        {2, false, E::Created, false, false, WatchAction::AskLoadNew},
        {2, false, E::MovedIn, false, false, WatchAction::AskLoadNew},
        {3, false, E::Created, false, false, WatchAction::LoadNew},
        {4, false, E::Created, false, false, WatchAction::ScanHotFolder},
        {4, false, E::Created, false, true, WatchAction::Busy},
        {2, false, E::Written, false, false, WatchAction::None},
        {1, false, E::Created, false, false, WatchAction::None},
        {2, false, E::Other, false, false, WatchAction::None},
    };
    for (const Case& c : cases) {
        // Fresh rules for each row, so no pending event or mode carries over.
        FileWatchRules rules;
        rules.SetMode(c.mode);
        rules.Watch("/w/part.nc", c.source);
        const std::string path = c.watchedPath ? "/w/part.nc" : "/w/new.nc";
        rules.OnEvent(c.event, path, 10 * Sec);
        // Asks at exactly the settle period after the event, the earliest moment at which a
        // decision is due.
        const auto settled = rules.TakeSettled(10 * Sec + FileWatchRules::SettleMicros, c.busy, Everything);
        const WatchAction action = settled ? settled->action : WatchAction::None;
        EXPECT_EQ(action, c.action) << "mode " << c.mode << (c.source ? " source" : "") << " event "
                                    << static_cast<int>(c.event) << (c.watchedPath ? " watched" : " other")
                                    << (c.busy ? " busy" : "");
        // Rows expecting None may give no result at all, so the path is compared only when there
        // is one.
        if (settled) {
            EXPECT_EQ(settled->path, path);
        }
        EXPECT_FALSE(rules.Unsettled(path)) << "decided once settled";
    }
}

TEST(FileWatchRulesTest, ABurstIsDecidedOnceAfterItsLastEvent)
{
    FileWatchRules rules;
    rules.SetMode(FileWatchRules::Automatic);
    rules.Watch("/w/part.nc", false);
    // Shorter than the settle period, so each piece arrives before the last one settles. Two gaps
    // make 6/5 of the period: a wait counted from the first event would already end at the third
    // piece.
    constexpr int64_t Gap = FileWatchRules::SettleMicros * 3 / 5;
    int64_t t = 10 * Sec;
    for (int piece = 0; piece < 5; ++piece, t += Gap) {
        rules.OnEvent(E::Written, "/w/part.nc", t);
        EXPECT_EQ(Taken(rules, t), WatchAction::None) << "piece " << piece;
        EXPECT_TRUE(rules.Unsettled("/w/part.nc"));
    }
    // The loop adds one more gap after the fifth piece, which is taken off again to get the time
    // of the last event.
    const int64_t last = t - Gap;
    EXPECT_EQ(Taken(rules, last + FileWatchRules::SettleMicros - 1), WatchAction::None) << "still writing";
    EXPECT_EQ(Taken(rules, last + FileWatchRules::SettleMicros), WatchAction::Reload);
    EXPECT_FALSE(rules.Unsettled("/w/part.nc"));
    EXPECT_EQ(Taken(rules, last + 5 * Sec), WatchAction::None) << "the burst counts once";
}

TEST(FileWatchRulesTest, PathsSettleApartAndANewFileStaysNewWhileItIsWritten)
{
    FileWatchRules rules;
    rules.SetMode(FileWatchRules::Automatic);
    rules.Watch("/w/part.nc", false);
    rules.OnEvent(E::Created, "/w/new.nc", 10 * Sec);
    rules.OnEvent(E::Written, "/w/new.nc", 10 * Sec + 100000);
    // Only 0.8 s pass between this event and the question at 11 s, so the test holds only while
    // SettleMicros is at most 800000.
    rules.OnEvent(E::Written, "/w/other.nc", 10 * Sec + 200000);
    rules.OnEvent(E::Other, "/w/gone.nc", 10 * Sec);
    EXPECT_FALSE(rules.Unsettled("/w/gone.nc")) << "deletions and reads are no change";
    rules.OnEvent(E::Written, "/w/new.nc", 11 * Sec);
    rules.OnEvent(E::Written, "/w/part.nc", 11 * Sec);
    // other.nc settles first, but a file only written is no new file.
    EXPECT_EQ(Taken(rules, 11 * Sec), WatchAction::None);
    EXPECT_FALSE(rules.Unsettled("/w/other.nc"));
    EXPECT_TRUE(rules.Unsettled("/w/new.nc"));
    const auto first = rules.TakeSettled(12 * Sec, false, Everything);
    ASSERT_TRUE(first);
    const auto second = rules.TakeSettled(12 * Sec, false, Everything);
    ASSERT_TRUE(second);
    // Both paths are due at 12 s and each call hands out one. The map compares them without fixing
    // which comes first.
    std::map<std::string, WatchAction> taken{{first->path, first->action}, {second->path, second->action}};
    EXPECT_EQ(taken, (std::map<std::string, WatchAction>{{"/w/new.nc", WatchAction::LoadNew},
                                                         {"/w/part.nc", WatchAction::Reload}}));
    EXPECT_EQ(Taken(rules, 12 * Sec), WatchAction::None);
}

TEST(FileWatchRulesTest, AVanishedPathIsDroppedWhenItsTimeComes)
{
    FileWatchRules rules;
    rules.SetMode(FileWatchRules::AskOnNew);
    rules.Watch("/w/part.nc", false);
    // An editor's temporary file, renamed away before its time came.
    rules.OnEvent(E::Created, "/w/.part.nc.swp", 10 * Sec);
    rules.OnEvent(E::Created, "/w/new.nc", 10 * Sec);
    const auto onlyNew = [](const std::string& path) { return path == "/w/new.nc"; };
    // This single call has to discard the vanished path and still return the other one.
    const auto settled = rules.TakeSettled(11 * Sec, false, onlyNew);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->path, "/w/new.nc");
    // The check now accepts every path, so an empty result shows the file was dropped earlier and
    // not merely skipped.
    EXPECT_FALSE(rules.TakeSettled(11 * Sec, false, Everything)) << "the vanished file waits no more";
    EXPECT_FALSE(rules.Unsettled("/w/.part.nc.swp"));
}

TEST(FileWatchRulesTest, BusyOwnWritesAndOpenQuestionsAreJudgedWhenTheBurstSettled)
{
    FileWatchRules rules;
    rules.SetMode(FileWatchRules::AskOnChange);
    rules.Watch("/w/part.nc", false);
    // The machine ran at the first write and stopped before the last.
    rules.OnEvent(E::Written, "/w/part.nc", 10 * Sec);
    // Busy is passed while the burst is still unsettled and must leave no trace in the decision a
    // second later.
    EXPECT_EQ(Taken(rules, 10 * Sec, true), WatchAction::None);
    EXPECT_EQ(Taken(rules, 11 * Sec, false), WatchAction::AskReload);
    rules.OnEvent(E::Written, "/w/part.nc", 20 * Sec);
    EXPECT_EQ(Taken(rules, 21 * Sec, true), WatchAction::Busy);

    // The program's own save, however many events it makes, and nothing more.
    rules.SuppressNextEvent();
    rules.OnEvent(E::Written, "/w/part.nc", 30 * Sec);
    rules.OnEvent(E::Written, "/w/part.nc", 30 * Sec + 100000);
    EXPECT_EQ(Taken(rules, 31 * Sec), WatchAction::None) << "the program's own save";
    rules.OnEvent(E::Written, "/w/part.nc", 40 * Sec);
    EXPECT_EQ(Taken(rules, 41 * Sec), WatchAction::AskReload);

    // A burst that settles while a question is open is dropped; one noted
    // while it was open counts when it settles after it.
    rules.SetQuestionOpen(true);
    rules.OnEvent(E::Written, "/w/part.nc", 50 * Sec);
    EXPECT_EQ(Taken(rules, 51 * Sec), WatchAction::None);
    EXPECT_FALSE(rules.Unsettled("/w/part.nc")) << "dropped, not kept for later";
    rules.OnEvent(E::Written, "/w/part.nc", 60 * Sec);
    rules.SetQuestionOpen(false);
    EXPECT_EQ(Taken(rules, 61 * Sec), WatchAction::AskReload);

    rules.SetMode(FileWatchRules::Off);
    // With the mode off the event is refused on arrival; nothing is pending even before
    // TakeSettled is asked.
    rules.OnEvent(E::Written, "/w/part.nc", 70 * Sec);
    EXPECT_FALSE(rules.Unsettled("/w/part.nc")) << "an unwatched folder notes nothing";
}

TEST(HotFolderQueueTest, FilesInNameOrderAndOnlyARemovedFileAdvances)
{
    TempFolder dir;
    ASSERT_TRUE(dir.Create("dz_hot_"));
    // Created out of name order, so the expected order cannot come from the order of creation.
    for (const char* name : {"b.nc", "a.nc", "c.nc"})
        std::ofstream(dir.Path() + "/" + name) << "G0 X1\n";
    // Sorts before a.nc, so it would be returned first if directories counted as files.
    std::filesystem::create_directory(dir.Path() + "/0sub");
    HotFolderQueue queue(dir.Path());
    EXPECT_EQ(queue.Scan(), dir.Path() + "/a.nc");
    EXPECT_EQ(queue.Scan(), dir.Path() + "/a.nc") << "a scan alone does not advance";
    bool removed = false;
    // Next deletes the current file, a.nc, reports that through removed, and returns the file that
    // follows.
    EXPECT_EQ(queue.Next(removed), dir.Path() + "/b.nc");
    EXPECT_TRUE(removed);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/a.nc"));
    // Deletes b.nc; the call after it deletes c.nc and finds only the subfolder left.
    queue.Next(removed);
    EXPECT_EQ(queue.Next(removed), std::nullopt);
    EXPECT_EQ(HotFolderQueue(dir.Path() + "/missing").Scan(), std::nullopt);
}

TEST(HotFolderQueueTest, AFileStillBeingWrittenIsPassedOver)
{
    TempFolder dir;
    ASSERT_TRUE(dir.Create("dz_hot_"));
    for (const char* name : {"a.nc", "b.nc"})
        std::ofstream(dir.Path() + "/" + name) << "G0 X1\n";
    const std::string a = dir.Path() + "/a.nc";
    // True means "still being written, pass over", the opposite sense of the check given to
    // TakeSettled.
    const auto writingA = [&](const std::string& path) { return path == a; };
    const auto writingAll = [](const std::string&) { return true; };
    HotFolderQueue queue(dir.Path());
    EXPECT_EQ(queue.Scan(writingA), dir.Path() + "/b.nc");
    EXPECT_EQ(queue.Scan(writingAll), std::nullopt);
    EXPECT_EQ(queue.Current(), "");
    EXPECT_EQ(queue.Scan(), a) << "settled, it comes first again";
    bool removed = false;
    // The check applies to the search for the next file, not to the deletion: a.nc is removed
    // although writingAll matches it. b.nc is still in the folder but passed over, so an empty
    // result does not mean an empty folder.
    EXPECT_EQ(queue.Next(removed, writingAll), std::nullopt);
    EXPECT_TRUE(removed);
}

} // namespace
