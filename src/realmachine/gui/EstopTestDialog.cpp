/*
 * Runs one step of the emergency stop test as a modal dialog that closes itself once the requested
 * state has been seen. RunStep sets up the counter and the texts. The timer calls Poll, which
 * hands a finished read to OnRead and starts the next one on the worker. OnRead feeds m_counter
 * and ends the modal loop when the step passes; an accepted password ends it with the same result.
 */
#include "realmachine/gui/EstopTestDialog.h"

#include "foundation/LogMessage.h"
#include "widgets/gui/StatusPictures.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

wxString NoAnswerText()
{
    return _("The module does not answer: check its cable and power.");
}

} // namespace

EstopTestDialog::EstopTestDialog(wxWindow* parent, wxWindowID id, EstopProbe probe, SafetyOverride override,
                                 bool redundantCircuit)
    : wxDialog(parent, id, _("Safety Test")), m_probe(std::move(probe)), m_override(std::move(override)),
      m_redundantCircuit(redundantCircuit), m_timer(this)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* pictures = new wxBoxSizer(wxHORIZONTAL);
    m_arrow = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP2");
    pictures->Add(m_arrow, wxSizerFlags().CenterVertical().Border(wxALL, 5));
    // The sign the main window shows while the emergency stop is pressed.
    pictures->Add(new wxStaticBitmap(this, wxID_ANY, StatusPictures::FromImagesFolder(StatusPicture::EmergencyStop),
                                     wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP1"),
                  wxSizerFlags().CenterVertical().Border(wxALL, 5));
    top->Add(pictures, wxSizerFlags().Center());
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("To verify that the right hardware is selected and the\nsafety switch is working a "
                                "short test is necessary.")),
             wxSizerFlags().Border(wxALL, 5));
    m_request = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2");
    wxFont bold = m_request->GetFont();
    bold.MakeBold();
    m_request->SetFont(bold);
    top->Add(m_request, wxSizerFlags().Expand().Border(wxALL, 5));
    // Room for the longest text, so the dialog need not grow when it shows.
    m_silence = new wxStaticText(this, wxID_ANY, NoAnswerText(), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3");
    m_silence->SetForegroundColour(*wxRED);
    top->Add(m_silence, wxSizerFlags().Expand().Border(wxALL, 5));
    m_redundant = new wxCheckBox(this, wxID_ANY, _("Machine has redundant safety circuit"));
    // Stays disabled unless RunStep is told of a redundant circuit. Ticking it is what opens the
    // password field.
    m_redundant->Disable();
    top->Add(m_redundant, wxSizerFlags().Border(wxALL, 5));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("Password to override test")),
             wxSizerFlags().CenterVertical().Border(wxALL, 5));
    // Masked: the override must not be read over the operator's shoulder.
    m_password = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_password->Disable();
    row->Add(m_password, wxSizerFlags(1).Border(wxALL, 5));
    top->Add(row, wxSizerFlags().Expand());
    top->Add(CreateStdDialogButtonSizer(wxCANCEL), wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);
    m_silence->SetLabel(wxEmptyString);
    Centre();

    m_redundant->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_password->Enable(); });
    m_password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnPassword(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
    m_timer.Start(kPollMillis);
}

EstopTestDialog::~EstopTestDialog()
{
    // The timer stops first, so that it starts no new read while the last one is waited for.
    m_timer.Stop();
    m_pump.Wait();
}

// Can be called again on the same dialog, once for each step. Cancel makes it return false.
bool EstopTestDialog::RunStep(bool press)
{
    m_counter.BeginStep(press);
    m_request->SetLabel(
        wxString::Format(_("Please %s the emergency stop button at the machine"), press ? _("PRESS") : _("RELEASE")));
    m_arrow->SetBitmap(wxArtProvider::GetBitmap(press ? wxART_GO_DOWN : wxART_GO_UP, wxART_MESSAGE_BOX));
    m_redundant->Enable(m_redundantCircuit);
    // The new request text may need a different size, so the sizers run again.
    Layout();
    return ShowModal() == wxID_OK;
}

// Drain comes first because it delivers the finished read. When a read takes longer than one
// period, the tick starts nothing, so at most one read is in flight. With an unusable probe no
// read starts at all, and only the password can pass the step.
void EstopTestDialog::Poll()
{
    m_pump.Drain();
    if (!m_probe.IsUsable() || m_pump.IsRunning())
        return;
    m_pump.Start(m_probe.read, [this](std::shared_future<std::optional<uint32_t>> result) { OnRead(result.get()); });
}

// An empty word means that the module gave no answer. It does not reach Tick and cannot pass the
// step; the counter hears of it through Unanswered instead.
void EstopTestDialog::OnRead(std::optional<uint32_t> word)
{
    // The operator reads why nothing happens while the module is silent.
    const bool passed = word ? m_counter.Tick(*word, m_probe.inputBit) : false;
    if (!word && m_counter.Unanswered())
        LogMessage(0, "Safety test: the module does not answer");
    const wxString silence = m_counter.ModuleSilent() ? NoAnswerText() : wxString();
    // Set only on a change, since this runs after every read.
    if (m_silence->GetLabel() != silence)
        m_silence->SetLabel(silence);
    // EndModal may only be called while the dialog is modal, and a read can still finish after the
    // loop was left.
    if (passed && IsModal())
        EndModal(wxID_OK);
}

// Accepts judges the typed text together with the configured circuit and the tick in the box.
// Acceptance ends just the step on show; the next RunStep needs its own pass or override. After a
// refusal the dialog stays open and the step can still pass by the button.
void EstopTestDialog::OnPassword()
{
    const std::string typed = m_password->GetValue().utf8_string();
    if (m_override.Accepts(typed, m_redundantCircuit, m_redundant->IsChecked())) {
        LogMessage(0, "Safety test overridden by password");
        if (IsModal())
            EndModal(wxID_OK);
        return;
    }
    LogMessage(0, "Safety test override refused");
    wxMessageBox(_("Password not accepted or safety circuit\nis not configured correctly"), _("Safety Test"),
                 wxOK | wxCENTRE, this);
}
