#pragma once

#include "mainwindow/ProgramSession.h"
#include "motion/SimTestSupport.h"

#include <atomic>
#include <thread>

// Holds a session's job at its first report on the program's lines until
// the gate is released. However the test ends, the job goes on and ends
// before the hook goes.
class HeldAtFirstLineReport {
public:
    explicit HeldAtFirstLineReport(ProgramSession& session) : m_session(session)
    {
        session.Progress().SetReportHook([this](int) {
            if (m_session.Progress().Total() > 0 && !m_held.exchange(true))
                gate.Hold();
        });
    }
    ~HeldAtFirstLineReport()
    {
        gate.Release();
        m_session.WaitForJob();
        m_session.Progress().SetReportHook(nullptr);
    }
    HeldAtFirstLineReport(const HeldAtFirstLineReport&) = delete;
    HeldAtFirstLineReport& operator=(const HeldAtFirstLineReport&) = delete;

    // True once the job waits at the report; false when it ended without one.
    bool AwaitHeld()
    {
        while (!m_held.load()) {
            if (!m_session.IsJobRunning())
                return m_held.load();
            std::this_thread::yield();
        }
        gate.AwaitHeld();
        return true;
    }

    Gate gate;

private:
    ProgramSession& m_session;
    std::atomic<bool> m_held{false};
};
