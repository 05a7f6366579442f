#include "foundation/AxisVector.h"
#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "foundation/MailBox.h"
#include "foundation/Message.h"
#include "foundation/SeqLocked.h"
#include "foundation/WorkCmd.h"
#include "foundation/WorkerThread.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

// What EchoWorker does with it: doubles in into out, upper-cases text, copies
// real into the last axis and notes whether another command was waiting.
struct EchoCmd {
    int in = 0;
    int out = 0;
    double real = 0.0;
    bool hadWaiting = false;
    AxisVector position{};
    std::string text{};
};
using EchoCommand = std::variant<EchoCmd, TerminateCmd>;

class EchoWorker : public WorkerThread<EchoCommand> {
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
            Cmd* cmd = GetCommand();
            if (!cmd)
                continue;
            ++commands;
            if (std::holds_alternative<TerminateCmd>(cmd->command)) {
                cmd->Reply();
                return;
            }
            if (endOnOwn)
                return; // a faulty loop that stops without answering
            EchoCmd& echo = std::get<EchoCmd>(cmd->command);
            echo.out = echo.in * 2;
            for (char& ch : echo.text)
                ch = static_cast<char>(toupper(ch));
            echo.position[8] = echo.real;
            echo.hadWaiting = HasCommand();
            cmd->Reply();
        }
    }
};

using Cmd = EchoWorker::Cmd;

TEST(WorkCmdTest, CarriesTheStructItWasBuiltFrom)
{
    Cmd c(EchoCmd{.in = 7, .text = "g1"});
    ASSERT_TRUE(std::holds_alternative<EchoCmd>(c.command));
    EXPECT_EQ(std::get<EchoCmd>(c.command).in, 7);
    EXPECT_EQ(std::get<EchoCmd>(c.command).out, 0);
    EXPECT_EQ(std::get<EchoCmd>(c.command).position, AxisVector());
    EXPECT_EQ(std::get<EchoCmd>(c.command).text, "g1");
    EXPECT_EQ(c.GetState(), Message::New);
}

TEST(WorkerThreadTest, ExecuteRoundTripAndRepeatedExchange)
{
    EchoWorker w;
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.IsRunning());
    Cmd cmd(EchoCmd{.in = 21, .real = 1.5, .text = "g0 x10"});
    EchoCmd& echo = std::get<EchoCmd>(cmd.command);
    w.Execute(cmd);
    EXPECT_EQ(echo.out, 42);
    EXPECT_EQ(echo.text, "G0 X10");
    EXPECT_EQ(echo.position[8], 1.5);
    EXPECT_FALSE(echo.hadWaiting);
    EXPECT_EQ(cmd.GetState(), Message::Taken);
    MailBox* workerBox = cmd.GetSender(); // after the reply the worker is the sender
    EXPECT_NE(workerBox, nullptr);
    MailBox* callerBox = cmd.GetReceiver();
    EXPECT_NE(callerBox, workerBox);
    EXPECT_NE(w.workerId, std::this_thread::get_id());

    echo.in = 5;
    w.Execute(cmd); // the same message works for a second exchange
    EXPECT_EQ(echo.out, 10);
    EXPECT_EQ(cmd.GetSender(), workerBox);
    EXPECT_EQ(cmd.GetReceiver(), callerBox);
    EXPECT_EQ(w.commands.load(), 2);
}

TEST(WorkerThreadTest, ExecuteWithoutRunningWorkerReturnsAtOnce)
{
    EchoWorker w;
    Cmd cmd(EchoCmd{.in = 4});
    w.Execute(cmd); // not started
    EXPECT_EQ(std::get<EchoCmd>(cmd.command).out, 0);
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
    Cmd cmd(EchoCmd{});
    w->Execute(cmd);
    EXPECT_EQ(cmd.GetState(), Message::New);
    w.reset();
}

TEST(WorkerThreadTest, LoopEndingWithoutReplyDoesNotHangTheCaller)
{
    EchoWorker w;
    ASSERT_TRUE(w.Start());
    w.endOnOwn = true;
    Cmd cmd(EchoCmd{.in = 1});
    w.Execute(cmd);
    EXPECT_EQ(std::get<EchoCmd>(cmd.command).out, 0);
    EXPECT_FALSE(cmd.IsLinked());
    EXPECT_FALSE(w.IsRunning());
    Cmd again(EchoCmd{});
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
            throw Error_t(ErrorCode::UserBreak);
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

// The ramp value k: k, k + 1, ... k + 8, so that a torn copy shows.
AxisVector Ramp(int k)
{
    AxisVector v;
    for (int i = 0; i < AxisVector::Size; ++i)
        v[i] = k + i;
    return v;
}

// Two threads that copy the value until Stop and count the copies that hold
// parts of two writes or go back.
class SeqLockedReaders {
public:
    explicit SeqLockedReaders(const SeqLocked<AxisVector>& value)
        : m_readers(2, [this, &value](int r) { Check(value.Load(), m_last[r]); })
    {}

    // The writer's step k: now and then it waits for both readers.
    void Paced(int k) { m_readers.Paced(k, 5000); }
    void Stop() { m_readers.Stop(); }

    std::atomic<int> torn{0}, backwards{0};

private:
    void Check(const AxisVector& v, double& last)
    {
        for (int i = 1; i < AxisVector::Size; ++i)
            if (v[i] != v[0] + i)
                ++torn;
        if (v[0] < last)
            ++backwards;
        last = v[0];
    }

    double m_last[2] = {0, 0}; // each reader's own
    ReadersAtWork m_readers;   // last: its threads use the members above
};

// A reader copies the value while writers change it and never sees parts of
// two writes; the writers never run their changes at once, so state that
// only they touch needs no lock of its own.
TEST(SeqLockedTest, ReadersSeeWholeValuesAndWritersExcludeEachOther)
{
    constexpr int Writes = 200000;
    SeqLocked<AxisVector> value(Ramp(0));
    int writerOnly = 0; // changed inside Publish only
    SeqLockedReaders readers(value);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&] {
            for (int k = 1; k <= Writes; ++k) {
                value.Publish([&] { return Ramp(++writerOnly); });
                readers.Paced(k);
            }
        });
    for (std::thread& t : writers)
        t.join();
    readers.Stop();
    EXPECT_EQ(readers.torn.load(), 0);
    EXPECT_EQ(readers.backwards.load(), 0);
    EXPECT_EQ(writerOnly, 2 * Writes);
    EXPECT_EQ(value.Load()[0], 2 * Writes);

    AxisVector next;
    next[3] = 7;
    const AxisVector old = value.Exchange(next);
    EXPECT_EQ(old[8], 2 * Writes + 8);
    EXPECT_EQ(value.Load(), next);
}

// The one writer of a value stores and exchanges it without the writers'
// lock: readers still never see parts of two writes, and each exchange gives
// the value the write before put in.
TEST(SeqLockedTest, OnlyWriterExchangesWholeValues)
{
    constexpr int Writes = 200000;
    SeqLocked<AxisVector> value(Ramp(0));
    SeqLockedReaders readers(value);
    int wrongOld = 0;
    for (int k = 1; k <= Writes; ++k) {
        readers.Paced(k);
        if (k % 3 == 0) {
            value.StoreAsOnlyWriter(Ramp(k));
            continue;
        }
        AxisVector old;
        value.ExchangeAsOnlyWriter(Ramp(k), old);
        wrongOld += old != Ramp(k - 1);
    }
    readers.Stop();
    EXPECT_EQ(readers.torn.load(), 0);
    EXPECT_EQ(readers.backwards.load(), 0);
    EXPECT_EQ(wrongOld, 0);
    EXPECT_EQ(value.Load(), Ramp(Writes));
}
