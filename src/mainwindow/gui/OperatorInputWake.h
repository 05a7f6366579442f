#pragma once

#include <wx/eventfilter.h>

#include <functional>

// Sees every event the program handles and calls wake for an operator's
// input (a key, a click, a wheel turn, a control's command), on the GUI
// thread, before the input is handled. Pointer movement alone wakes nothing.
// Installed while it exists.
class OperatorInputWake final : public wxEventFilter {
public:
    explicit OperatorInputWake(std::function<void()> wake);
    ~OperatorInputWake() override;
    OperatorInputWake(const OperatorInputWake&) = delete;
    OperatorInputWake& operator=(const OperatorInputWake&) = delete;

    int FilterEvent(wxEvent& event) override;
    static bool IsOperatorInput(wxEventType type);

private:
    std::function<void()> m_wake;
};
