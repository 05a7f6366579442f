#pragma once

#include <wx/modalhook.h>

#include <functional>
#include <vector>

// Ends the program on SIGTERM, SIGINT or SIGHUP the way Quit does. The main
// loop's own signal source takes the signal (nothing runs in a signal
// handler). Every modal dialog open then is cancelled, later ones are
// answered with Cancel without being shown, and the close request is made
// only once the last modal loop has returned to the main loop, so no window
// goes while a dialog over it still runs; it is repeated until the program ends.
class TerminationWatch : public wxModalDialogHook {
public:
    // close asks the program to close (called on the GUI thread);
    // ready tells whether the program's loop runs, so it may close now.
    TerminationWatch(std::function<void()> close, std::function<bool()> ready);
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    bool Requested() const { return m_requested; }

protected:
    int Enter(wxDialog* dialog) override;

private:
    static int OnSignal(void* self);
    static int OnCheck(void* self);
    // One step: cancel what is modal; close once nothing is. True when done.
    bool Step();

    std::function<void()> m_close;
    std::function<bool()> m_ready;
    std::vector<unsigned> m_sources;
    unsigned m_check = 0;
    bool m_retrying = false; // m_check repeats every CheckMillis
    bool m_requested = false;
};
