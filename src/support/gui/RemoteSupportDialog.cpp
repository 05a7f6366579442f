/*
 * Shows a remote support session to the operator and connects the widgets to a
 * RemoteSupportController. Button presses go to the controller or the file handler; the controller
 * reports changes through ShowState(), which sets the widgets, the timers and the banner from its
 * state. While a session runs, one timer refreshes the client information and polls, the other
 * captures the program's windows. Data for the session and the stream leaves the dialog through
 * shared holders: a JSON value under a lock and an atomic focus flag.
 */
#include "support/gui/RemoteSupportDialog.h"

#include "foundation/Clock.h"
#include "support/RelayStream.h"
#include "support/RemoteSupportBanner.h"
#include "support/XTestRelayInjector.h"
#include "support/gui/RevokeControlKey.h"
#include "support/gui/WindowCapture.h"
#include "support/gui/WxRelayFileHandler.h"
#include "widgets/gui/myTextCtrl.h"
#include "widgets/gui/wxLed.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

namespace {

// Both timers send the same event type to the dialog, so the ids tell their handlers apart. Ids
// above wxID_HIGHEST stay clear of the toolkit's own.
constexpr int PollTimerId = wxID_HIGHEST + 1;
constexpr int CaptureTimerId = wxID_HIGHEST + 2;

// The relay runs on the session server's host; the supporter's input goes
// in only while ownFocus says a window of this program is active.
RemoteSupportDialog::StreamFactory RelayOnServerHost(const HttpsClient::Settings& settings,
                                                     std::shared_ptr<const std::atomic<bool>> ownFocus)
{
    // Captured by value because the factory is called long after this function returned. The
    // stream's callback holds its own share of the flag, so the flag lives as long as the stream
    // may ask for it.
    return [settings, ownFocus](const RemoteSupportSessionInfo& info,
                                RelayFileHandler& files) -> std::unique_ptr<RemoteStream> {
        std::string error;
        const auto base = HttpsClient::ParseBaseUrl(settings.baseUrl, error);
        if (!base)
            return nullptr;
        RelayConnection::Endpoint endpoint{base->host, RelayConnection::DefaultPort, settings.caFile,
                                           info.session_token, info.session_id};
        // Open() gives null without an X display; the stream is still created and the session is
        // view only.
        return std::make_unique<RelayStream>(endpoint, Clock::System(), XTestRelayInjector::Open(), &files,
                                             [ownFocus] { return ownFocus->load(); });
    };
}

void SetIfChanged(wxStaticText* text, const wxString& value)
{
    // ShowState() runs often and mostly finds the same text; skipping it avoids needless repaints.
    if (text->GetLabel() != value)
        text->SetLabel(value);
}

void SetIfChanged(wxTextCtrl* text, const wxString& value)
{
    // Rewriting equal text would lose the operator's selection and scroll position. ChangeValue,
    // unlike SetValue, sends no text event.
    if (text->GetValue() != value)
        text->ChangeValue(value);
}

} // namespace

// The widgets come first, then the file handler, the controller and the revoke key, and the event
// handlers last. The closing ShowState() uses both the widgets and the controller, so it has to
// stay at the end.
RemoteSupportDialog::RemoteSupportDialog(wxWindow* parent, const HttpsClient::Settings& settings,
                                         RemoteSupportSession::ClientInfoProvider info, StreamFactory factory,
                                         RemoteSupportBanner* banner)
    : wxDialog(parent, wxID_ANY, _("Remote Support Session")), m_readInfo(std::move(info)),
      m_session(settings,
                [latest = m_info] {
                    // The lock keeps this copy apart from a RefreshInfo() replacing the value. The
                    // capture reads m_info while m_session is being initialised, so m_info must be
                    // declared before m_session in the class.
                    std::lock_guard<std::mutex> lock(latest->lock);
                    return latest->value;
                }),
      m_banner(banner), m_pollTimer(this, PollTimerId), m_captureTimer(this, CaptureTimerId)
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    const wxSizerFlags border = wxSizerFlags().Border(wxALL, 5);

    auto* pinRow = new wxBoxSizer(wxHORIZONTAL);
    pinRow->Add(new wxStaticText(this, wxID_ANY, _("Pin-Code:")), wxSizerFlags(border).CentreVertical());
    m_pin = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "pin");
    m_pin->SetFont(wxFont(wxFontInfo(14).Bold().Family(wxFONTFAMILY_SWISS)));
    pinRow->Add(m_pin, wxSizerFlags(border).Proportion(1));
    main->Add(pinRow, wxSizerFlags().Expand());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Red without a session, yellow while one runs.
    m_lamp = new wxLed(this, wxID_ANY, wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(255, 255, 0));
    m_lamp->SetName("lamp");
    // Matches the state without a session; ShowState() touches the lamp only when this differs
    // from whether a session runs.
    m_lamp->Disable();
    buttons->Add(m_lamp, wxSizerFlags(border).CentreVertical());
    m_start = new wxButton(this, wxID_ANY, _("Start session"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "start");
    m_end =
        new wxButton(this, wxID_ANY, _("End session"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "end");
    m_extend =
        new wxButton(this, wxID_ANY, _("+30min"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "extend");
    m_start->SetDefault();
    buttons->Add(m_start, wxSizerFlags(border).Proportion(1));
    buttons->Add(m_end, border);
    buttons->Add(m_extend, border);
    main->Add(buttons, wxSizerFlags().Expand());

    auto* timeRow = new wxBoxSizer(wxHORIZONTAL);
    timeRow->Add(new wxStaticText(this, wxID_ANY, _("Session ends (UTC):")), wxSizerFlags(border).CentreVertical());
    m_expires = new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY, wxDefaultValidator,
                               "expires");
    timeRow->Add(m_expires, wxSizerFlags(border).Proportion(1));
    main->Add(timeRow, wxSizerFlags().Expand());

    m_control = new wxCheckBox(this, wxID_ANY, _("Allow remote control"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "control");
    main->Add(m_control, border);
    m_sendFile = new wxButton(this, wxID_ANY, _("Send a file to the supporter..."), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "sendfile");
    main->Add(m_sendFile, border);
    main->Add(new wxStaticText(this, wxID_ANY, _("Ctrl+Shift+F12 takes control back at any time.")),
              wxSizerFlags().Border(wxLEFT | wxRIGHT, 5));
    m_status = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "status");
    main->Add(m_status, border);
    main->Add(new wxStaticText(this, wxID_ANY, _("Message window:")), border);
    m_messages = new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(360, 80), wxTE_MULTILINE | wxTE_READONLY,
                                wxDefaultValidator, "messages");
    main->Add(m_messages, wxSizerFlags(border).Proportion(1).Expand());
    SetSizerAndFit(main);
    // The fitted size is also the smallest, so resizing cannot cut off widgets.
    SetMinSize(GetSize());

    // Must exist before a session starts, because the stream factory below dereferences m_files.
    m_files = std::make_unique<WxRelayFileHandler>();
    // A factory given by the caller replaces the relay. The default one shares the focus flag that
    // the capture timer updates.
    if (!factory)
        factory = RelayOnServerHost(settings, m_ownWindowActive);
    // CallAfter queues the controller's calls for the GUI thread's event loop, where they may
    // touch widgets.
    m_controller = std::make_unique<RemoteSupportController>(
        m_session,
        [this, factory = std::move(factory)](const RemoteSupportSessionInfo& session) {
            return factory(session, *m_files);
        },
        [this](std::function<void()> call) { CallAfter(std::move(call)); }, [this] { ShowState(); });
    m_files->SetSessionMessages([this](const std::string& text) {
        // reset() clears the pointer before it deletes the controller, so a message arriving
        // during that destruction is dropped here.
        if (m_controller)
            m_controller->AddMessage(text);
    });
    // A text without a translation comes back unchanged.
    m_controller->SetTranslator(
        [](const std::string& english) { return wxGetTranslation(wxString::FromUTF8(english)).utf8_string(); });
    m_revokeKey = std::make_unique<RevokeControlKey>([this] {
        // The key can be pressed at any time, also without a session or when control was never
        // allowed.
        if (!m_controller->ControlAllowed())
            return;
        m_controller->AllowControl(false);
        // Clears the check box and changes the status line to match the withdrawn permission.
        ShowState();
    });

    m_start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The session reads only the stored copy of the client information, so it is renewed
        // before the start.
        RefreshInfo();
        m_controller->Start();
    });
    m_end->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_controller->End();
        // The dialog is hidden, not destroyed, so the controller lives on to finish ending the
        // session.
        Hide();
    });
    m_extend->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller->Extend(); });
    m_sendFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_files->SendFileToViewer(); });
    m_control->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_controller->AllowControl(e.IsChecked()); });
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // The provider is called here on the GUI thread; the session later picks up the copy.
            RefreshInfo();
            m_controller->Poll();
        },
        PollTimerId);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // The receive thread may not ask the toolkit itself; the image below goes out after this.
            *m_ownWindowActive = WindowCapture::OwnWindowActive();
            // No image is taken without a stream, but the focus flag above is renewed on each tick
            // regardless.
            if (m_controller->IsStreaming())
                m_controller->SubmitFrame(WindowCapture::CaptureOwnWindows());
            // The next capture counts from the end of this one: on a busy machine a capture can outlast the
            // period, and a timer that is always due would starve the toolkit's idle work (queued calls,
            // workers' messages).
            if (m_pollTimer.IsRunning())
                m_captureTimer.StartOnce(CaptureMs);
        },
        CaptureTimerId);
    Bind(wxEVT_CLOSE_WINDOW, &RemoteSupportDialog::OnClose, this);
    ShowState();
}

RemoteSupportDialog::~RemoteSupportDialog()
{
    // Both timer handlers use the controller, so they are stopped before it goes.
    m_pollTimer.Stop();
    m_captureTimer.Stop();
    // The banner's callback captures this dialog, so the banner must not outlive it.
    if (m_banner && m_bannerShown)
        m_banner->HideRemoteSupportBanner();
    // Its callback dereferences m_controller and therefore has to go first.
    m_revokeKey.reset();
    m_controller.reset(); // ends a running session before the session client goes
}

void RemoteSupportDialog::RefreshInfo()
{
    // The provider runs outside the lock, so a slow one does not hold up a session reading the
    // previous value. Without a provider the value is an empty object, not a JSON null.
    nlohmann::json now = m_readInfo ? m_readInfo() : nlohmann::json::object();
    std::lock_guard<std::mutex> lock(m_info->lock);
    m_info->value = std::move(now);
}

void RemoteSupportDialog::OnClose(wxCloseEvent& event)
{
    // Nobody streams behind a hidden dialog.
    m_controller->End();
    // A close that can be refused only hides the dialog, which can then be shown again. One that
    // cannot, such as a forced close, goes on to the default handling.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
    } else
        event.Skip();
}

// Brings the dialog in line with the controller. It may be called at any time and repeatedly,
// since timers, banner, lamp and texts change only where they differ from the wanted state.
void RemoteSupportDialog::ShowState()
{
    using State = RemoteSupportController::State;
    const State state = m_controller->GetState();
    const bool running = state == State::Running;
    m_start->Enable(state == State::Idle);
    // Also enabled while starting, so that a session still being opened can be ended.
    m_end->Enable(running || state == State::Starting);
    m_extend->Enable(running);
    if (running != m_lamp->IsLampEnabled()) {
        m_lamp->Enable(running);
        // Enabled but switched off is the yellow of a running session.
        m_lamp->SwitchOff();
    }
    m_control->Enable(running);
    // Follows the stream and not the session state, as a file needs a stream to travel on.
    m_sendFile->Enable(m_controller->IsStreaming());
    // The controller decides, so the box is put back if it disagrees. SetValue sends no check box
    // event and so does not call AllowControl() again.
    if (m_control->GetValue() != m_controller->ControlAllowed())
        m_control->SetValue(m_controller->ControlAllowed());
    SetIfChanged(m_pin, wxString::FromUTF8(m_controller->Pin()));
    SetIfChanged(m_expires, wxString::FromUTF8(m_controller->ExpiresAt()));
    SetIfChanged(m_messages, wxString::FromUTF8(m_controller->Messages()));
    // The last two texts remain for a running session and depend on whether control is allowed.
    SetIfChanged(m_status, state == State::Idle             ? _("No session")
                           : state == State::Starting       ? _("Opening the session...")
                           : state == State::Ending         ? _("Ending the session...")
                           : m_controller->ControlAllowed() ? _("The supporter sees and may operate the program")
                                                            : _("The supporter sees the program"));
    // The poll timer stands for the pair: the capture timer is one-shot and is not running during
    // its own handler. Without this test each call would restart both periods.
    if (running && !m_pollTimer.IsRunning()) {
        m_pollTimer.Start(PollMs);
        m_captureTimer.StartOnce(CaptureMs);
    } else if (!running && m_pollTimer.IsRunning()) {
        // With the poll timer stopped, the capture handler does not start its own timer again
        // either.
        m_pollTimer.Stop();
        m_captureTimer.Stop();
    }
    const bool streaming = m_controller->IsStreaming();
    // m_bannerShown remembers what the banner was last told, so it is called only on a change and
    // the destructor knows whether to hide it.
    if (m_banner && streaming != m_bannerShown) {
        m_bannerShown = streaming;
        if (streaming)
            m_banner->ShowRemoteSupportBanner([this] { m_controller->End(); });
        else
            m_banner->HideRemoteSupportBanner();
    }
}
