#include "mainwindow/FileWatchRules.h"
#include "mainwindow/HotFolderQueue.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using WatchAction = FileWatchRules::Action;
using E = FileWatchRules::Event;
constexpr int64_t Sec = 1000000;

TEST(FileWatchRulesTest, DecisionsByMode)
{
    struct Case {
        int mode;
        bool source;
        E event;
        bool watchedPath;
        bool busy;
        WatchAction action;
    };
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
        FileWatchRules rules;
        rules.SetMode(c.mode);
        rules.Watch("/w/part.nc", c.source);
        const std::string path = c.watchedPath ? "/w/part.nc" : "/w/new.nc";
        EXPECT_EQ(rules.OnEvent(c.event, path, c.busy, 10 * Sec), c.action)
            << "mode " << c.mode << (c.source ? " source" : "") << " event " << static_cast<int>(c.event)
            << (c.watchedPath ? " watched" : " other") << (c.busy ? " busy" : "");
    }
}

TEST(FileWatchRulesTest, BurstsCountOnceAndOwnWritesAndOpenQuestionsAreIgnored)
{
    FileWatchRules rules;
    rules.SetMode(FileWatchRules::AskOnChange);
    rules.Watch("/w/part.nc", false);
    EXPECT_EQ(rules.OnEvent(E::Written, "/w/part.nc", false, 10 * Sec), WatchAction::AskReload);
    EXPECT_EQ(rules.OnEvent(E::Written, "/w/part.nc", false, 10 * Sec + 100000), WatchAction::None) << "same burst";
    EXPECT_EQ(rules.OnEvent(E::Written, "/w/part.nc", false, 12 * Sec), WatchAction::AskReload);

    rules.SuppressNextEvent();
    EXPECT_EQ(rules.OnEvent(E::Written, "/w/part.nc", false, 20 * Sec), WatchAction::None) << "the program's own save";
    EXPECT_EQ(rules.OnEvent(E::Written, "/w/part.nc", false, 30 * Sec), WatchAction::AskReload);

    rules.SetQuestionOpen(true);
    EXPECT_EQ(rules.OnEvent(E::Written, "/w/part.nc", false, 40 * Sec), WatchAction::None);
}

TEST(HotFolderQueueTest, FilesInNameOrderAndOnlyARemovedFileAdvances)
{
    TempFolder dir;
    ASSERT_TRUE(dir.Create("dz_hot_"));
    for (const char* name : {"b.nc", "a.nc", "c.nc"})
        std::ofstream(dir.Path() + "/" + name) << "G0 X1\n";
    std::filesystem::create_directory(dir.Path() + "/0sub");
    HotFolderQueue queue(dir.Path());
    EXPECT_EQ(queue.Scan(), dir.Path() + "/a.nc");
    EXPECT_EQ(queue.Scan(), dir.Path() + "/a.nc") << "a scan alone does not advance";
    bool removed = false;
    EXPECT_EQ(queue.Next(removed), dir.Path() + "/b.nc");
    EXPECT_TRUE(removed);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/a.nc"));
    queue.Next(removed);
    EXPECT_EQ(queue.Next(removed), std::nullopt);
    EXPECT_EQ(HotFolderQueue(dir.Path() + "/missing").Scan(), std::nullopt);
}

} // namespace
