/*
 * Runs a modal test of a hand-set module. While the dialog is shown, a timer calls Poll, which
 * delivers a finished read to ShowReading and starts the next, with at most one read under way. A
 * derived constructor has to call FinishLayout, since that starts the timer.
 */
#include "handwheel/gui/HandsetTestDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

HandsetTestDialog::HandsetTestDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_timer(this)
{}

HandsetTestDialog::~HandsetTestDialog()
{
    m_timer.Stop();
    m_pump.Wait();
}

void HandsetTestDialog::FinishLayout(wxWindow* panel, int orientation)
{
    auto* top = new wxBoxSizer(orientation);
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

int HandsetTestDialog::ShowForModule(HandsetTestModule module)
{
    m_module = std::move(module);
    OnStart();
    const int result = ShowModal();
    // The order matters: with the timer stopped no new read begins, and after the wait none is
    // still running when the outputs are set to 0.
    m_timer.Stop();
    m_pump.Wait();
    if (m_module.setOutputs)
        m_module.setOutputs(0);
    OnEnd();
    return result;
}

void HandsetTestDialog::Poll()
{
    m_pump.Drain();
    if (!m_module.read || m_pump.IsRunning())
        return;
    m_pump.Start(m_module.read,
                 [this](std::shared_future<HandsetTestModule::Reading> result) { ShowReading(result.get()); });
}
