#include "mainwindow/HardwareSearch.h"

#include "foundation/UiMessageQueue.h"
#include "mainwindow/ConnectionPrompts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Modules that answer once the test lets the search go on; the thread that asked is kept.
class HeldPrompts : public ConnectionPrompts {
public:
    int CheckModulesOpen() override
    {
        searchThread = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_lock);
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        if (fail)
            throw std::runtime_error("driver gone");
        return kind;
    }
    NetworkCheck CheckNetworkProblem() override { return network; }
    Answer AskHardwareProblem() override { return DemoMode; }
    void OpenHardwareDialog() override {}
    int GetDemoMode() const override { return demoMode; }
    void SetDemoMode(int mode) override { demoMode = mode; }
    void DropModules() override {}

    void AwaitAsked()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_asked; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

    int kind = 2;
    int demoMode = 2;
    bool fail = false;
    NetworkCheck network = NoProblem;
    std::thread::id searchThread;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_released = false;
};

class HardwareSearchTest : public ::testing::Test {
protected:
    void Drain()
    {
        m_queue.Drain([](UiMessage& message) {
            if (auto* finished = std::get_if<JobFinished>(&message))
                finished->Complete();
        });
    }
    // Lets the held search end and delivers its outcome as the main timer does.
    std::optional<ConnectionLoop::Result> Finish()
    {
        m_prompts.Release();
        m_search.Wait();
        EXPECT_FALSE(m_search.TakeResult().has_value()) << "no outcome before the queue is drained";
        Drain();
        return m_search.TakeResult();
    }

    UiMessageQueue m_queue;
    HeldPrompts m_prompts;
    HardwareSearch m_search{m_queue};
};

TEST_F(HardwareSearchTest, SearchesOnAWorkerAndDeliversTheOutcomeOnceThroughTheQueue)
{
    ASSERT_TRUE(m_search.Start(m_prompts, true));
    m_prompts.AwaitAsked();
    EXPECT_NE(m_prompts.searchThread, std::this_thread::get_id());
    EXPECT_TRUE(m_search.IsRunning());
    EXPECT_FALSE(m_search.Start(m_prompts, true)) << "one search at a time";
    EXPECT_EQ(Finish(), ConnectionLoop::Result::Connected);
    EXPECT_FALSE(m_search.IsRunning());
    EXPECT_FALSE(m_search.TakeResult().has_value()) << "taken once";
}

TEST_F(HardwareSearchTest, NoPacketAccessAndQuitEndsWithQuit)
{
    m_prompts.kind = 0;
    m_prompts.network = ConnectionPrompts::Quit;
    ASSERT_TRUE(m_search.Start(m_prompts, true));
    EXPECT_EQ(Finish(), ConnectionLoop::Result::Quit);
}

TEST_F(HardwareSearchTest, AFailingSearchLeavesTheMachineAsItIsAndAllowsTheNext)
{
    m_prompts.fail = true;
    ASSERT_TRUE(m_search.Start(m_prompts, true));
    EXPECT_EQ(Finish(), ConnectionLoop::Result::Decided);
    EXPECT_TRUE(m_search.Start(m_prompts, true));
    m_search.Wait();
    Drain();
}

} // namespace
