#pragma once

#include "foundation/JobPump.h"
#include "realmachine/EstopProbe.h"
#include "realmachine/EstopStepCounter.h"
#include "realmachine/SafetyOverride.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// "Safety Test": the operator presses and then releases the E-stop button of
// the controller just chosen. The pin is read on a worker every 50 ms; a step
// passes after four reads in a row showed the requested state. A read the
// module does not answer is shown to the operator until one is answered. A
// machine with a redundant safety circuit may skip the test with the override
// password.
class EstopTestDialog : public wxDialog {
public:
    static constexpr int kPollMillis = 50;

    EstopTestDialog(wxWindow* parent, wxWindowID id, EstopProbe probe, SafetyOverride override, bool redundantCircuit);
    ~EstopTestDialog() override;

    // One step, modal; true when it passed.
    bool RunStep(bool press);

    // One timer period: takes the finished read, starts the next.
    void Poll();
    // Waits for the read in flight (tests, and before the dialog goes).
    void WaitForRead() { m_pump.Wait(); }
    // The timer behind Poll; a test that counts reads stops it and polls itself.
    wxTimer& PollTimer() { return m_timer; }

    wxCheckBox* RedundantBox() const { return m_redundant; }
    wxTextCtrl* PasswordField() const { return m_password; }
    wxStaticText* RequestText() const { return m_request; }
    // Empty while the module answers.
    wxStaticText* SilenceText() const { return m_silence; }
    const EstopStepCounter& Counter() const { return m_counter; }

private:
    void OnPassword();
    void OnRead(std::optional<uint32_t> word);

    EstopProbe m_probe;
    SafetyOverride m_override;
    bool m_redundantCircuit;
    EstopStepCounter m_counter;
    JobPump m_pump;
    wxTimer m_timer;

    wxStaticBitmap* m_arrow = nullptr;
    wxStaticText* m_request = nullptr;
    wxStaticText* m_silence = nullptr;
    wxCheckBox* m_redundant = nullptr;
    wxTextCtrl* m_password = nullptr;
};
