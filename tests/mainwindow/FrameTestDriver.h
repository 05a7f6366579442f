#pragma once

#include "foundation/FakeClock.h"
#include "support/gui/GuiTest.h"

#include <wx/button.h>
#include <wx/tglbtn.h>
#include <wx/window.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

// Acting on the main window's controls as the toolkit would, and moving the
// fake clock its simulated machine runs on.
namespace FrameTestDriver {

template <class W = wxWindow> W& Get(wxWindow* root, const char* name)
{
    auto* w = dynamic_cast<W*>(wxWindow::FindWindowByName(name, root));
    if (!w)
        throw std::runtime_error(std::string("no control ") + name);
    return *w;
}

// A click on an enabled toggle or button; false when it is disabled.
inline bool ClickToggle(wxWindow* root, const char* name)
{
    auto& b = Get<wxToggleButton>(root, name);
    if (!b.IsEnabled())
        return false;
    b.SetValue(!b.GetValue());
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, b.GetId());
    click.SetEventObject(&b);
    click.SetInt(b.GetValue());
    b.ProcessWindowEvent(click);
    return true;
}

inline bool ClickButton(wxWindow* root, const char* name)
{
    auto& b = Get<wxButton>(root, name);
    if (!b.IsEnabled())
        return false;
    wxCommandEvent click(wxEVT_BUTTON, b.GetId());
    click.SetEventObject(&b);
    b.ProcessWindowEvent(click);
    return true;
}

// Runs the clock until done or limit micros of machine time have passed.
// While no thread waits on the clock the time moves on only when the machine
// is idle: a worker that is busy computing gets all the real time it needs,
// however slow the host.
inline void RunUntilOr(FakeClock& clock, int64_t limit, const std::function<bool()>& done,
                       const std::function<bool()>& machineBusy)
{
    const int64_t end = clock.NowMicros() + limit;
    // Ends a broken run only: a machine thread that hangs while busy never lets the time move.
    const auto broken = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    clock.RunUntil([&] {
        if (done() || clock.NowMicros() > end || std::chrono::steady_clock::now() > broken)
            return true;
        if (clock.EarliestDeadline() == INT64_MAX && !machineBusy())
            clock.AdvanceMicros(10000);
        return false;
    });
}

// Calls tick() (one main-timer tick; true once its goal is reached) until it
// returns true or limit micros of machine time have passed. Between ticks the
// time moves by at most step, and only while a thread waits on the clock or
// the machine is idle: a busy worker gets all the real time it needs, however
// slow the host. False when the goal was not reached.
inline bool TickUntilOr(FakeClock& clock, int64_t limit, int64_t step, const std::function<bool()>& tick,
                        const std::function<bool()>& machineBusy)
{
    const int64_t end = clock.NowMicros() + limit;
    // Ends a broken run only.
    const auto broken = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (clock.NowMicros() < end && std::chrono::steady_clock::now() < broken) {
        if (tick())
            return true;
        const int64_t now = clock.NowMicros();
        const int64_t waiter = clock.EarliestDeadline();
        if (waiter != INT64_MAX) {
            if (waiter > now)
                clock.AdvanceMicros(std::min(waiter - now, step));
        } else if (!machineBusy()) {
            clock.AdvanceMicros(step);
        }
    }
    return false;
}

// The action runs on this thread while another one moves the clock, for an
// action that waits on the machine's worker.
inline void WhileTimePasses(FakeClock& clock, const std::function<void()>& action)
{
    std::atomic<bool> done{false};
    std::thread mover([&] { clock.RunUntil([&] { return done.load(); }); });
    action();
    done = true;
    mover.join();
}

// As WhileTimePasses, for an action that posts a command to the machine's
// worker (a stop, a jog's release): the time stands still until the command
// waits to be taken, so the machine cannot run on before the action reached
// it, however slow the host.
template <class Machine>
void WhileTimePassesFromCommand(FakeClock& clock, Machine& machine, const std::function<void()>& action)
{
    std::atomic<bool> done{false};
    std::thread mover([&] {
        while (!done.load() && !machine.IsCommandWaiting())
            std::this_thread::yield();
        clock.RunUntil([&] { return done.load(); });
    });
    action();
    done = true;
    mover.join();
}

// The close box on a main window, with its main timer ticking on until the
// window is gone (20 s of machine time at most for the shutdown macro, the
// wait and the saves); false when it stayed.
template <class Frame> bool CloseByTheCloseBox(Frame& frame, FakeClock& clock)
{
    // Shared: a window that stays outlives this call with the handler bound.
    auto gone = std::make_shared<bool>(false);
    frame.Bind(wxEVT_DESTROY, [gone, window = &frame](wxWindowDestroyEvent& event) {
        *gone = *gone || event.GetEventObject() == window;
        event.Skip();
    });
    frame.Close();
    TickUntilOr(
        clock, 20000000, 50000,
        [&] {
            frame.OnTimer1();
            FlushGui();
            return *gone;
        },
        [&] { return frame.IsMachineBusy(); });
    return *gone;
}

} // namespace FrameTestDriver
