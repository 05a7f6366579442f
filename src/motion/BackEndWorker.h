#pragma once

#include "foundation/WorkerThread.h"
#include "motion/BackEnd.h"
#include "motion/BackEndCommand.h"

#include <mutex>
#include <string>

// A back-end that carries out its operations on a worker thread: the
// operations that act on the machine post their command and wait until the
// worker has answered it.
class BackEndWorker : public BackEnd, public WorkerThread<BackEndCommand> {
public:
    void RunProgram() override;
    void RunMdi(const std::string& text) override;
    void Stop() override;
    void Resume() override;
    void Break() override;
    // The second axis of the request is dropped.
    void Jog(const JogRequest& request) override;
    void JogTwoAxes(const JogRequest& request) override;
    void MoveTo(const AxisVector& target, double safeZ, double feed, bool direct) override;
    void SetThc(bool on) override;
    // Whether a posted command waits for the worker to take it; a test that
    // drives the clock holds it until then.
    bool IsCommandWaiting() { return IsRunning() && HasCommand(); }

protected:
    // Posts the command and waits for the worker's answer; one caller at a time.
    void Post(BackEndCommand command);

private:
    std::mutex m_postLock;
};
