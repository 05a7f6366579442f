/*
 * Lets an operator switch a module's outputs by hand and watch the state it reports. Checkbox
 * changes are collected in one output word and sent from the GUI thread, while a timer starts
 * reads on a worker and their results come back to the LEDs. The output LEDs therefore follow the
 * module's answer, not the checkboxes. The module is reached through two functions, which
 * ShowForModule installs before the dialog becomes modal.
 */
#include "io/gui/TestIoExtDialog.h"

#include "driver/DoriVozevu.h"
#include "driver/FreshInputs.h"
#include "widgets/gui/wxLed.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

wxLed* MakeLed(wxWindow* parent)
{
    auto* led = new wxLed(parent, wxID_ANY, wxColour(128, 128, 128), wxColour(0, 255, 0), wxColour(0, 64, 0));
    led->SwitchOff();
    return led;
}

} // namespace

// Both functions keep a reference to the driver, so the driver must outlive the returned Module
// and any read still running on the worker.
TestIoExtDialog::Module TestIoExtDialog::DriverModule(DoriVozevu& driver, uint32_t handle)
{
    Module module;
    module.setOutputs = [&driver, handle](uint16_t word) { driver.SetOutputs(handle, word, nullptr, false); };
    module.readInputs = [&driver, handle] { return FreshInputs::Read(driver, handle); };
    return module;
}

TestIoExtDialog::TestIoExtDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("IO extension module test")), m_timer(this)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* inner = new wxBoxSizer(wxVERTICAL);

    auto* outBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Outputs"));
    auto* outGrid = new wxFlexGridSizer(8, 5, 5);
    for (int k = 1; k <= 8; ++k) {
        auto* box = new wxCheckBox(outBox->GetStaticBox(), wxID_ANY, wxString::Format("%d", k), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, wxString::Format("ID_CHECKBOX%d", k));
        box->Bind(wxEVT_CHECKBOX, [this, k](wxCommandEvent& event) { OnCheckbox(k, event.IsChecked()); });
        m_boxes[static_cast<size_t>(k - 1)] = box;
        outGrid->Add(box, wxSizerFlags().Center());
    }
    // The grid has eight columns, so this second pass puts each LED directly under the checkbox of
    // the same number.
    for (int k = 1; k <= 8; ++k) {
        m_outputLeds[static_cast<size_t>(k - 1)] = MakeLed(outBox->GetStaticBox());
        outGrid->Add(m_outputLeds[static_cast<size_t>(k - 1)], wxSizerFlags().Center());
    }
    outBox->Add(outGrid, wxSizerFlags(1).Expand().Border(wxALL, 5));
    inner->Add(outBox, wxSizerFlags().Expand().Border(wxALL, 5));

    auto* inBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Inputs"));
    auto* inGrid = new wxFlexGridSizer(8, 5, 5);
    for (int col = 1; col < 8; col += 2)
        inGrid->AddGrowableCol(static_cast<size_t>(col));
    // Odd inputs in the first row, even ones in the second.
    for (int row = 0; row < 2; ++row) {
        for (int pair = 0; pair < 4; ++pair) {
            // Row 0 yields 1, 3, 5, 7 and row 1 yields 2, 4, 6, 8; for example row 1, pair 2 gives
            // 2 * 2 + 1 + 1 = 6. The LED is stored by its number, not by its place in the grid.
            const int k = pair * 2 + 1 + row;
            m_inputLeds[static_cast<size_t>(k - 1)] = MakeLed(inBox->GetStaticBox());
            inGrid->Add(m_inputLeds[static_cast<size_t>(k - 1)], wxSizerFlags().Center());
            inGrid->Add(new wxStaticText(inBox->GetStaticBox(), wxID_ANY, wxString::Format("%d", k), wxDefaultPosition,
                                         wxDefaultSize, 0, wxString::Format("ID_STATICTEXT%d", k)),
                        wxSizerFlags().CenterVertical());
        }
    }
    inBox->Add(inGrid, wxSizerFlags(1).Expand().Border(wxALL, 5));
    inner->Add(inBox, wxSizerFlags().Expand().Border(wxALL, 5));
    panel->SetSizer(inner);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("Done")));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();
    // The close box ends the test like Done.
    SetEscapeId(wxID_OK);

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
    m_timer.Start(kPollMillis);
}

// The timer stops first so that no tick can start another read, then the running one is waited
// for, since its completion handler uses this dialog.
TestIoExtDialog::~TestIoExtDialog()
{
    m_timer.Stop();
    m_pump.Wait();
}

// Blocks until the dialog is closed. Polling is ended and the worker finished before the final
// zero word goes out, so no read overlaps the switching off.
int TestIoExtDialog::ShowForModule(Module module)
{
    m_module = std::move(module);
    const int result = ShowModal();
    m_timer.Stop();
    m_pump.Wait();
    m_outputs = 0;
    if (m_module.setOutputs)
        m_module.setOutputs(0);
    return result;
}

void TestIoExtDialog::OnCheckbox(int k, bool on)
{
    // Box 3 maps to bit 2, value 4: with the word at 1, ticking it sends 5 and clearing it sends 1
    // again. The whole word is sent each time, so the other outputs keep their state.
    const auto bit = static_cast<uint16_t>(1u << (k - 1));
    m_outputs = static_cast<uint16_t>(on ? (m_outputs | bit) : (m_outputs & ~bit));
    if (m_module.setOutputs)
        m_module.setOutputs(m_outputs);
}

void TestIoExtDialog::Poll()
{
    m_pump.Drain();
    // The timer already runs before a module is installed, hence the test for an empty function. A
    // read that takes longer than one period makes ticks pass without a new start, so reads never
    // pile up.
    if (!m_module.readInputs || m_pump.IsRunning())
        return;
    m_pump.Start(m_module.readInputs, [this](std::shared_future<std::optional<uint32_t>> result) {
        // A module that does not answer leaves the LEDs at their last known state.
        if (const std::optional<uint32_t> word = result.get())
            ShowWord(*word);
    });
}

// Bits 0 to 7 are the outputs and bits 8 to 15 the inputs; 0x0105 lights output LEDs 1 and 3 and
// input LED 1. An LED is touched only when its state differs, which spares needless repaints at
// ten polls a second.
void TestIoExtDialog::ShowWord(uint32_t word)
{
    for (size_t i = 0; i < 8; ++i) {
        const bool out = (word >> i) & 1u;
        const bool in = (word >> (8 + i)) & 1u;
        if (m_outputLeds[i]->IsOn() != out)
            m_outputLeds[i]->SetOn(out);
        if (m_inputLeds[i]->IsOn() != in)
            m_inputLeds[i]->SetOn(in);
    }
}
