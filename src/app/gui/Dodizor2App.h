#pragma once

#include <wx/app.h>
#include <wx/timer.h>

class Dodizor2Frame;

// The application object: opens the main window and closes it cleanly on
// SIGTERM or SIGINT as well as through the window manager.
class Dodizor2App : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

private:
    void OnSignalPoll(wxTimerEvent& event);

    Dodizor2Frame* m_frame = nullptr;
    wxTimer m_signalPoll;
};
