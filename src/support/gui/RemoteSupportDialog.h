#pragma once

#include "support/RemoteSupportController.h"
#include "support/RemoteSupportSession.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <mutex>

class RemoteSupportBanner;
class wxButton;
class wxLed;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// The operator's side of remote support: opens a session, shows the PIN to
// read out, streams the program's windows while the session runs and lets
// the operator allow remote control. Closing the dialog ends the session.
class RelayFileHandler;
class RevokeControlKey;
class WxRelayFileHandler;

class RemoteSupportDialog : public wxDialog {
public:
    // A session's stream; files: where its connection hands the viewer's files.
    using StreamFactory =
        std::function<std::unique_ptr<RemoteStream>(const RemoteSupportSessionInfo&, RelayFileHandler& files)>;

    // info: read on the GUI thread when a session starts and at each poll;
    // factory: null for the relay on the server's host; banner may be null.
    RemoteSupportDialog(wxWindow* parent, const HttpsClient::Settings& settings,
                        RemoteSupportSession::ClientInfoProvider info, StreamFactory factory = nullptr,
                        RemoteSupportBanner* banner = nullptr);
    ~RemoteSupportDialog() override;

    RemoteSupportController& Controller() { return *m_controller; }
    static constexpr int PollMs = 1000;
    static constexpr int CaptureMs = 100;

private:
    void ShowState();
    void OnClose(wxCloseEvent& event);

    // The session's information as the GUI thread last read it: the
    // session's requests run on a worker, which may not read the window.
    struct LatestInfo {
        std::mutex lock;
        nlohmann::json value = nlohmann::json::object();
    };
    void RefreshInfo();

    const RemoteSupportSession::ClientInfoProvider m_readInfo;
    const std::shared_ptr<LatestInfo> m_info = std::make_shared<LatestInfo>();
    RemoteSupportSession m_session;
    // Whether a top-level window of this program is active, as last seen on the GUI thread.
    std::shared_ptr<std::atomic<bool>> m_ownWindowActive = std::make_shared<std::atomic<bool>>(false);
    // Before the controller: its streams hand the viewer's files to it.
    std::unique_ptr<WxRelayFileHandler> m_files;
    std::unique_ptr<RemoteSupportController> m_controller;
    std::unique_ptr<RevokeControlKey> m_revokeKey;
    RemoteSupportBanner* m_banner;
    bool m_bannerShown = false;
    wxTimer m_pollTimer;
    wxTimer m_captureTimer;
    wxStaticText* m_pin = nullptr;
    wxStaticText* m_status = nullptr;
    wxButton* m_start = nullptr;
    wxButton* m_end = nullptr;
    wxButton* m_extend = nullptr;
    wxLed* m_lamp = nullptr;
    wxTextCtrl* m_expires = nullptr;
    wxButton* m_sendFile = nullptr;
    wxCheckBox* m_control = nullptr;
    wxTextCtrl* m_messages = nullptr;
};
