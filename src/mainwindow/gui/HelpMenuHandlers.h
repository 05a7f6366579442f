#pragma once

#include "support/HttpsClient.h"
#include "support/ProgUpdate.h"
#include "support/RemoteSupportSession.h"

#include <wx/translation.h>

#include <functional>
#include <optional>
#include <string>

class MainMenuBar;
class wxWindow;
class MenuHost;
class ParameterArchive;
class RemoteSupportBanner;
class RemoteSupportDialog;
class UpdateInstaller;

// The support and help menus: the manuals and the help file opened with the
// desktop's programs, the log filter, the support request package, remote
// support and the program update found at start-up.
class HelpMenuHandlers {
public:
    static constexpr const char* UserManual = wxTRANSLATE("Dodizor2_UserManualEnglish");
    static constexpr const char* ReferenceManual = wxTRANSLATE("Dodizor2_ReferenceManualEnglish");
    static constexpr const char* HelpFile = wxTRANSLATE("Dodizor2_Help.chm");

    HelpMenuHandlers(MenuHost& host, MainMenuBar& menus);
    ~HelpMenuHandlers();
    void Bind();
    // "Send Error Report" packs the configuration through the program's archive.
    void UseParameterArchive(ParameterArchive& archive);
    // The remote-support server (its relay runs on the same host): "Remote
    // Support" is offered only with a server. A changed server is used from
    // the next choice on which no session runs.
    void SetRemoteSupportServer(const HttpsClient::Settings& settings);
    // What the session tells the server about this installation, asked on
    // this thread when the window is made (the requests run on a worker);
    // an empty object by default.
    void SetRemoteSupportInfo(RemoteSupportSession::ClientInfoProvider info) { m_supportInfo = std::move(info); }
    // The main window's notice while a supporter sees the program; must outlive this.
    void UseRemoteSupportBanner(RemoteSupportBanner& banner) { m_banner = &banner; }
    // What the start-up check found in the verified listing.
    struct UpdateOffer {
        ProgUpdate::Settings settings;
        UpdateSelection::Choice choice;
        int installedVersion = 0;
    };
    // Only a found update makes "Check for Updates" do something: it downloads
    // and verifies the package and leaves it to installer, which installs it
    // after the program has ended.
    void OfferUpdate(const UpdateOffer& offer, UpdateInstaller& installer);
    // Where the support package goes: the folder chosen, empty when cancelled.
    // The desktop's folder chooser by default.
    using FolderChooser = std::function<std::string(wxWindow& parent)>;
    // An empty chooser sets the desktop's back.
    void SetFolderChooser(FolderChooser choose);

    // The manual's file in the help folder; the name goes through the catalog.
    static std::string ManualPath(const char* name);
    // The user manual shipped with the program (HTML), in its home folder.
    static std::string ShippedManualPath();
    // Opens a manual with the desktop's viewer and reports a failure itself;
    // OpenPdfFile by default.
    // chapter: the anchor of a chapter of the shipped manual, or empty.
    using Viewer = std::function<bool(const std::string& path, const std::string& chapter)>;
    void SetViewer(Viewer view) { m_view = std::move(view); }
    // Where the shipped manual is looked for; ShippedManualPath() by default.
    void SetShippedManual(std::string path) { m_shippedManual = std::move(path); }
    // A manual in the help folder is opened; without one the shipped user
    // manual, and the status bar says in one line what stands in for it.
    void OpenManual(const char* name);
    void OnOnlineHelp();
    void OnLogfileOptions();
    void OnSupportRequest();
    void OnRemoteSupport();
    void OnCheckUpdates();
    RemoteSupportDialog* RemoteSupport() const { return m_remoteSupport; }

private:
    static std::string DesktopFolderChooser(wxWindow& parent);
    // Asks where to, then writes the package with the message.
    void CreateSupportPackage(const std::string& message);
    // The package downloaded under a progress dialog; none when it failed or was cancelled.
    std::optional<ProgUpdate::Offer> DownloadUpdate();

    // Opens the shipped manual in place of a missing one; false without it.
    // instead: the line that says why; chapter: where the page opens.
    bool OpenShippedManual(const char* instead, const char* chapter = "");

    MenuHost& m_host;
    MainMenuBar& m_menus;
    Viewer m_view;
    std::string m_shippedManual = ShippedManualPath();
    std::optional<HttpsClient::Settings> m_relay;
    RemoteSupportSession::ClientInfoProvider m_supportInfo;
    RemoteSupportBanner* m_banner = nullptr;
    // The dialog and the server it was made for.
    RemoteSupportDialog* m_remoteSupport = nullptr;
    bool m_supportNoticeShown = false; // once per run, before the first window
    HttpsClient::Settings m_dialogServer;
    std::optional<UpdateOffer> m_update;
    UpdateInstaller* m_installer = nullptr;
    FolderChooser m_chooseFolder;
    ParameterArchive* m_archive = nullptr;
};
