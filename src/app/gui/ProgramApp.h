#pragma once

#include <wx/app.h>

// The application object's set-up that the program shares with every
// in-process run of its windows: the toolkit's modes and the hooks through
// which the running start sees every key first and does its idle work. A run
// without them would not be the program the operator runs.
class ProgramApp : public wxApp {
public:
    // What the start does through the application while it is attached.
    class Client {
    public:
        virtual ~Client() = default;
        // wxApp::FilterEvent's answer: Event_Skip goes on as usual.
        virtual int FilterEvent(wxEvent& event) = 0;
        virtual void Idle(wxIdleEvent& event) = 0;
        virtual void EventLoopEntered() = 0;
    };

    bool OnInit() override;
    int FilterEvent(wxEvent& event) override;
    void OnEventLoopEnter(wxEventLoopBase* loop) override;

    // The running application's, when it is a ProgramApp; a later client
    // replaces an earlier one, and Detach forgets only its own.
    static void Attach(Client& client);
    static void Detach(const Client& client);

private:
    void OnIdle(wxIdleEvent& event);

    Client* m_client = nullptr;
};
