#pragma once

#include <functional>
#include <string>

class wxWindow;

// What the application does with an exception that left an event handler:
// the machine is stopped, the operator is told and the log has the reason;
// the program keeps running so the operator can save and close in order.
class HandlerFault {
public:
    // stopMachine halts the active back-end (may be empty before the main window).
    explicit HandlerFault(std::function<void()> stopMachine, std::function<wxWindow*()> parent = {});

    // Call inside a catch block (the exception is rethrown to read it).
    // True: keep running.
    bool OnCaught();

    // The text the operator is shown for the exception being handled.
    static std::string Describe();

private:
    std::function<void()> m_stopMachine;
    std::function<wxWindow*()> m_parent;
    bool m_reporting = false;
};
