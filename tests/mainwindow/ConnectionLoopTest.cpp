/*
 * Runs the connection loop against a scripted fake of its prompts and checks the result, the
 * stored demo mode and the exact order of what was asked. Each case fills the fake's queues, calls
 * Run once and then compares the log. The demo mode lives in the fake and is shared: the loop
 * reads it, and both the loop and the dialog can change it. A queue that runs empty gives a
 * fallback, so a script needs entries only for the answers that matter to its case.
 */
#include "mainwindow/ConnectionLoop.h"

#include "mainwindow/ConnectionPrompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Answers from scripts; records what was asked.
class ScriptedPrompts : public ConnectionPrompts {
public:
    int CheckModulesOpen() override
    {
        log.push_back("search");
        return Next(kinds, 0);
    }
    // Leaves no trace in the log, so the cases about a missing adapter show only the search before
    // their outcome.
    NetworkCheck CheckNetworkProblem() override
    {
        // Withdrawn: the value a dismissed question gives.
        if (WithdrawnAt("network"))
            return Quit;
        return Next(network, NoProblem);
    }
    Answer AskHardwareProblem() override
    {
        log.push_back("ask");
        if (WithdrawnAt("ask"))
            return DemoMode;
        return Next(answers, DemoMode);
    }
    void OpenHardwareDialog() override
    {
        log.push_back("dialog");
        if (WithdrawnAt("dialog"))
            return;
        // The fallback is the present mode: a dialog without a scripted choice changes nothing.
        demoMode = Next(dialogChoices, demoMode);
    }
    bool Withdrawn() const override { return withdrawn; }
    // The flag is sticky. Once the named question has been reached, each later question counts as
    // withdrawn too, and nothing in the fake clears it.
    bool WithdrawnAt(const std::string& question)
    {
        withdrawn = withdrawn || question == withdrawAt;
        return withdrawn;
    }
    int GetDemoMode() const override { return demoMode; }
    void SetDemoMode(int mode) override { demoMode = mode; }
    void DropModules() override { log.push_back("drop"); }

    template <typename T> static T Next(std::deque<T>& script, T fallback)
    {
        if (script.empty())
            return fallback;
        // Copied before the pop, which destroys the element that front() refers to.
        T value = script.front();
        script.pop_front();
        return value;
    }

    int demoMode = 0;
    std::deque<int> kinds, dialogChoices;
    std::deque<NetworkCheck> network;
    std::deque<Answer> answers;
    std::vector<std::string> log;
    std::string withdrawAt;
    bool withdrawn = false;
};

using R = ConnectionLoop::Result;
using Log = std::vector<std::string>;

// The fake starts in mode 0, which brings up the dialog before any search. Its choice of 1 then
// settles the matter, so no search follows.
TEST(ConnectionLoopTest, FirstStartOpensTheDialogAndDemoThereEndsTheLoop)
{
    ScriptedPrompts p;
    p.dialogChoices = {1};
    EXPECT_EQ(ConnectionLoop::Run(p, true), R::Decided);
    EXPECT_EQ(p.log, Log{"dialog"});
    EXPECT_EQ(p.demoMode, 1);
}

TEST(ConnectionLoopTest, DemoModeOpensNothingAndAsksNothing)
{
    ScriptedPrompts p;
    p.demoMode = 1;
    EXPECT_EQ(ConnectionLoop::Run(p, true), R::Decided);
    EXPECT_TRUE(p.log.empty());
}

// Two searches give 0 and each uses up one Retry; the third gives 3 and connects. That makes three
// searches and two questions, with no dialog between them.
TEST(ConnectionLoopTest, RetrySearchesAgainWithoutOtherQuestions)
{
    ScriptedPrompts p;
    p.demoMode = 2;
    p.kinds = {0, 0, 3};
    p.answers = {ConnectionPrompts::Retry, ConnectionPrompts::Retry};
    EXPECT_EQ(ConnectionLoop::Run(p, true), R::Connected);
    EXPECT_EQ(p.log, (Log{"search", "ask", "search", "ask", "search"}));
}

// The log tells apart ways that end in the same mode. Choosing demo in the question stores 1 and
// drops the modules, while choosing it in the dialog also ends in mode 1 but without a drop.
TEST(ConnectionLoopTest, AnswersAndShortcuts)
{
    struct Case {
        const char* name;
        int demoMode;
        int kind;
        ConnectionPrompts::NetworkCheck network;
        ConnectionPrompts::Answer answer;
        R result;
        int finalMode;
        Log log;
    };
    const Case cases[] = {
        {"demo chosen",
         2,
         0,
         ConnectionPrompts::NoProblem,
         ConnectionPrompts::DemoMode,
         R::Decided,
         1,
         {"search", "ask", "drop"}},
        {"dialog chosen, demo there",
         2,
         0,
         ConnectionPrompts::NoProblem,
         ConnectionPrompts::OpenDialog,
         R::Decided,
         1,
         {"search", "ask", "dialog"}},
        {"old firmware: straight to the dialog",
         2,
         1,
         ConnectionPrompts::NoProblem,
         ConnectionPrompts::Retry,
         R::Decided,
         1,
         {"search", "dialog"}},
        {"no adapter, demo",
         2,
         0,
         ConnectionPrompts::RunDemo,
         ConnectionPrompts::Retry,
         R::Decided,
         1,
         {"search", "drop"}},
        // Hardware selected but demo mode ticked: the simulation stays even
        // when the modules would answer, and the selection is kept.
        {"mode 3 never asks", 3, 0, ConnectionPrompts::NoProblem, ConnectionPrompts::Retry, R::Decided, 3, {"drop"}},
        {"mode 3 never connects answering modules",
         3,
         2,
         ConnectionPrompts::NoProblem,
         ConnectionPrompts::Retry,
         R::Decided,
         3,
         {"drop"}},
        {"no adapter, quit", 2, 0, ConnectionPrompts::Quit, ConnectionPrompts::Retry, R::Quit, 2, {"search"}},
    };
    for (const Case& c : cases) {
        ScriptedPrompts p;
        p.demoMode = c.demoMode;
        p.kinds = {c.kind};
        p.network = {c.network};
        p.answers = {c.answer};
        // Scripted for every case, so a dialog opened by mistake would turn the expected final
        // mode 2 or 3 into 1.
        p.dialogChoices = {1};
        EXPECT_EQ(ConnectionLoop::Run(p, true), c.result) << c.name;
        EXPECT_EQ(p.demoMode, c.finalMode) << c.name;
        EXPECT_EQ(p.log, c.log) << c.name;
    }
}

// The dismissed questions return Quit or DemoMode, which would end the loop as R::Quit or store
// mode 1 if they were taken as real answers. The loop therefore has to look at Withdrawn() before
// it acts on the value.
TEST(ConnectionLoopTest, WithdrawnQuestionsEndTheSearchWithNothingStored)
{
    // The window went while a question waited: whatever the dismissed
    // question gave, no demo mode is stored, no module dropped, no quit.
    struct Case {
        const char* question;
        int demoMode;
        Log log;
    } cases[] = {
        {"network", 2, {"search"}},
        {"ask", 2, {"search", "ask"}},
        {"dialog", 0, {"dialog"}},
    };
    for (const Case& c : cases) {
        // A new fake for each row, because the withdrawn flag and the log would carry over.
        ScriptedPrompts p;
        p.demoMode = c.demoMode;
        p.withdrawAt = c.question;
        EXPECT_EQ(ConnectionLoop::Run(p, true), R::Withdrawn) << c.question;
        EXPECT_EQ(p.demoMode, c.demoMode) << c.question;
        EXPECT_EQ(p.log, c.log) << c.question;
    }
}

// With false as the second argument the dialog opens even in mode 1, where true would end the loop
// at once. The dialog changes the mode to 2, and only then does the search run and connect.
TEST(ConnectionLoopTest, HardwareMenuOpensTheDialogFirstThenSearches)
{
    ScriptedPrompts p;
    p.demoMode = 1;
    p.dialogChoices = {2};
    p.kinds = {2};
    EXPECT_EQ(ConnectionLoop::Run(p, false), R::Connected);
    EXPECT_EQ(p.log, (Log{"dialog", "search"}));
}

} // namespace
