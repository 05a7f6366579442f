#pragma once

#include "foundation/JobPump.h"
#include "handwheel/HandsetTestModule.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxSizer;

// What both hand-set test dialogs share: the module, its read on a worker
// every 50 ms (the forced keep-alive never runs on the GUI thread), the Done
// button, and the outputs switched off when the dialog ends.
class HandsetTestDialog : public wxDialog {
public:
    static constexpr int kPollMillis = 50;

    ~HandsetTestDialog() override;

    int ShowForModule(HandsetTestModule module);

    // One timer period: shows the last read, starts the next.
    void Poll();
    void WaitForRead() { m_pump.Wait(); }

protected:
    HandsetTestDialog(wxWindow* parent, const wxString& title);
    // Puts the panel with the controls above the Done button and starts the poll.
    void FinishLayout(wxWindow* panel, int orientation);

    virtual void OnStart() {}
    virtual void OnEnd() {}
    virtual void ShowReading(const HandsetTestModule::Reading& reading) = 0;

    HandsetTestModule m_module;

private:
    JobPump m_pump;
    wxTimer m_timer;
};
