#pragma once

#include "foundation/JobPump.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class wxCheckBox;
class DoriVozevu;
class wxLed;

// "IO extension module test": eight boxes switch the module's outputs, sixteen
// LEDs show the outputs and inputs it reports. The module is read on a worker
// every 100 ms; leaving the dialog switches every output off.
class TestIoExtDialog : public wxDialog {
public:
    static constexpr int kPollMillis = 100;

    // How the dialog reaches one module (the driver facade, or a fake).
    struct Module {
        // Sends the output word at once.
        std::function<void(uint16_t word)> setOutputs;
        // Worker: forced keep-alive, then the input word; nothing when it does not answer.
        std::function<std::optional<uint32_t>()> readInputs;
    };

    // The module behind a driver handle.
    static Module DriverModule(DoriVozevu& driver, uint32_t handle);

    explicit TestIoExtDialog(wxWindow* parent);
    ~TestIoExtDialog() override;

    // Shows the dialog for the module, then switches all its outputs off.
    int ShowForModule(Module module);

    // One timer period: shows the last read, starts the next.
    void Poll();
    void WaitForRead() { m_pump.Wait(); }

    uint16_t OutputWord() const { return m_outputs; }
    wxCheckBox* OutputBox(int k) const { return m_boxes[static_cast<size_t>(k - 1)]; }
    wxLed* OutputLed(int k) const { return m_outputLeds[static_cast<size_t>(k - 1)]; }
    wxLed* InputLed(int k) const { return m_inputLeds[static_cast<size_t>(k - 1)]; }

private:
    void OnCheckbox(int k, bool on);
    void ShowWord(uint32_t word);

    Module m_module;
    uint16_t m_outputs = 0;
    JobPump m_pump;
    wxTimer m_timer;
    std::array<wxCheckBox*, 8> m_boxes{};
    std::array<wxLed*, 8> m_outputLeds{};
    std::array<wxLed*, 8> m_inputLeds{};
};
