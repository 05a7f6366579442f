#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "foundation/MailBox.h"
#include "foundation/Message.h"
#include "foundation/WorkCmd.h"
#include "foundation/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// Doubles intParam1 into intParam2, upper-cases text, and notes its thread.
class EchoWorker : public WorkerThread {
public:
    ~EchoWorker() override { Shutdown(); }

    std::atomic<int> commands{0};
    std::atomic<bool> endOnOwn{false};
    std::thread::id workerId;

protected:
    void WorkerMain() override
    {
        workerId = std::this_thread::get_id();
        for (;;) {
            WorkCmd* cmd = GetCommand();
            if (!cmd)
                continue;
            ++commands;
            if (cmd->code == WorkCmd::TerminateCode) {
                cmd->Reply();
                return;
            }
            if (endOnOwn)
                return; // a faulty loop that stops without answering
            cmd->intParam2 = cmd->intParam1 * 2;
            for (char& ch : cmd->text)
                ch = static_cast<char>(toupper(ch));
            cmd->position[8] = cmd->realParam1;
            cmd->flag3 = HasCommand();
            cmd->Reply();
        }
    }
};

TEST(WorkCmdTest, ConstructedZero)
{
    WorkCmd c;
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(c.intParam1 | c.intParam2 | c.intParam3 | c.intParam4, 0);
    EXPECT_EQ(c.realParam1, 0.0);
    EXPECT_EQ(c.realParam2, 0.0);
    EXPECT_FALSE(c.flag1 || c.flag2 || c.flag3);
    EXPECT_EQ(c.position, AxisVector());
    EXPECT_TRUE(c.text.empty());
    EXPECT_EQ(c.GetState(), Message::New);
}

TEST(WorkerThreadTest, ExecuteRoundTripAndRepeatedExchange)
{
    EchoWorker w;
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.IsRunning());
    WorkCmd cmd(3);
    cmd.intParam1 = 21;
    cmd.realParam1 = 1.5;
    cmd.text = "g0 x10";
    w.Execute(cmd);
    EXPECT_EQ(cmd.intParam2, 42);
    EXPECT_EQ(cmd.text, "G0 X10");
    EXPECT_EQ(cmd.position[8], 1.5);
    EXPECT_EQ(cmd.GetState(), Message::Taken);
    MailBox* workerBox = cmd.GetSender(); // after the reply the worker is the sender
    EXPECT_NE(workerBox, nullptr);
    MailBox* callerBox = cmd.GetReceiver();
    EXPECT_NE(callerBox, workerBox);
    EXPECT_NE(w.workerId, std::this_thread::get_id());

    cmd.intParam1 = 5;
    w.Execute(cmd); // the same message works for a second exchange
    EXPECT_EQ(cmd.intParam2, 10);
    EXPECT_EQ(cmd.GetSender(), workerBox);
    EXPECT_EQ(cmd.GetReceiver(), callerBox);
    EXPECT_EQ(w.commands.load(), 2);
}

TEST(WorkerThreadTest, ExecuteWithoutRunningWorkerReturnsAtOnce)
{
    EchoWorker w;
    WorkCmd cmd(3);
    cmd.intParam1 = 4;
    w.Execute(cmd); // not started
    EXPECT_EQ(cmd.intParam2, 0);
    EXPECT_EQ(cmd.GetState(), Message::New);
    EXPECT_FALSE(w.IsRunning());
}

TEST(WorkerThreadTest, ShutdownEndsTheLoopOnce)
{
    auto w = std::make_unique<EchoWorker>();
    ASSERT_TRUE(w->Start());
    w->Shutdown();
    EXPECT_FALSE(w->IsRunning());
    EXPECT_EQ(w->commands.load(), 1); // the terminate command only
    w->Shutdown();                    // a second call does nothing
    WorkCmd cmd(3);
    w->Execute(cmd);
    EXPECT_EQ(cmd.GetState(), Message::New);
    w.reset();
}

TEST(WorkerThreadTest, LoopEndingWithoutReplyDoesNotHangTheCaller)
{
    EchoWorker w;
    ASSERT_TRUE(w.Start());
    w.endOnOwn = true;
    WorkCmd cmd(3);
    cmd.intParam1 = 1;
    w.Execute(cmd);
    EXPECT_EQ(cmd.intParam2, 0);
    EXPECT_FALSE(cmd.IsLinked());
    EXPECT_FALSE(w.IsRunning());
    WorkCmd again(3);
    w.Execute(again); // returns at once
    EXPECT_EQ(again.GetState(), Message::New);
}

TEST(MailBoxTest, FifoAndWakeAcrossThreads)
{
    MailBox from;
    MailBox to;
    Message a, b;
    a.Send(&from, &to);
    b.Send(&from, &to);
    EXPECT_FALSE(to.IsEmpty());
    EXPECT_EQ(to.WaitForMessage(), &a);
    EXPECT_EQ(a.GetState(), Message::Taken);
    EXPECT_EQ(to.WaitForMessage(), &b);
    EXPECT_TRUE(to.IsEmpty());

    // A waiting owner is woken by a message from another thread.
    std::thread sender([&] { a.Reply(); });
    EXPECT_EQ(from.WaitForMessage(), &a);
    sender.join();
    EXPECT_EQ(a.GetSender(), &to);
    EXPECT_EQ(a.GetReceiver(), &from);
    EXPECT_FALSE(to.Withdraw(&a));
}

TEST(MessageDeathTest, StateErrorsEndTheProgram)
{
    EXPECT_DEATH(
        {
            MailBox x;
            MailBox y;
            Message m;
            m.Send(&x, &y);
            m.Send(&x, &y);
        },
        "Message::Send\\(\\) state error");
    EXPECT_DEATH(
        {
            MailBox x;
            MailBox y;
            Message m;
            m.Send(&x, &y);
            m.Reply();
        },
        "Message::Reply\\(\\) state error");
}

class CancelAt : public CallBackHook {
public:
    explicit CancelAt(int limit) : m_limit(limit) {}
    int CheckBreak(int progress) override
    {
        seen.push_back(progress);
        if (progress >= m_limit)
            throw Error_t(Error_t::UserBreak);
        return 0;
    }
    std::vector<int> seen;

private:
    int m_limit;
};

TEST(CallBackHookTest, BreakAbandonsALongOperation)
{
    CancelAt hook(3000);
    CallBackHook& h = hook;
    int reached = 0;
    try {
        for (int line = 1; line <= 10000; ++line) {
            if (line % 1000 == 0)
                h.CheckBreak(line);
            reached = line;
        }
    } catch (const Error_t& e) {
        EXPECT_EQ(e.GetCode(), -100);
        EXPECT_TRUE(Error_t::IsMachineStop(e.GetCode()));
    }
    EXPECT_EQ(reached, 2999);
    EXPECT_EQ(hook.seen, (std::vector<int>{1000, 2000, 3000}));
}

} // namespace
