#include "motion/BackEndWorker.h"

#include <utility>

void BackEndWorker::Post(BackEndCommand command)
{
    Cmd cmd(std::move(command));
    std::lock_guard<std::mutex> g(m_postLock);
    Execute(cmd);
}

void BackEndWorker::RunProgram()
{
    Post(RunProgramCmd{});
}

void BackEndWorker::RunMdi(const std::string& text)
{
    Post(RunProgramCmd{.mdiText = text});
}

void BackEndWorker::Stop()
{
    Post(StopCmd{});
}

void BackEndWorker::Resume()
{
    Post(ResumeCmd{});
}

void BackEndWorker::Break()
{
    Post(BreakCmd{});
}

void BackEndWorker::Jog(const JogRequest& request)
{
    JogRequest one = request;
    one.axis2 = -1;
    JogTwoAxes(one);
}

void BackEndWorker::JogTwoAxes(const JogRequest& request)
{
    // The worker sets the line to 0 once it accepts the jog: a jog refused
    // while a program runs must not clear the program's line.
    Post(JogCmd{.request = request});
}

void BackEndWorker::MoveTo(const AxisVector& target, double safeZ, double feed, bool direct)
{
    Post(MoveToCmd{.target = target, .safeZ = safeZ, .feed = feed, .direct = direct});
}

void BackEndWorker::SetThc(bool on)
{
    Post(ThcCmd{.on = on});
}
