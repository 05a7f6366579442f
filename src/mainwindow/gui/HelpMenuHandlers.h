#pragma once

#include "support/HttpsClient.h"
#include "support/ProgUpdate.h"

#include <functional>
#include <optional>
#include <string>

class MainMenuBar;
class wxWindow;
class MenuHost;
class ParameterArchive;
class RemoteSupportDialog;
class UpdateInstaller;

// The support and help menus: the manuals and the help file opened with the
// desktop's programs, the log filter, the support request package, remote
// support and the program update found at start-up.
class HelpMenuHandlers {
public:
    static constexpr const char* UserManual = "Dodizor2_UserManualEnglish";
    static constexpr const char* ReferenceManual = "Dodizor2_ReferenceManualEnglish";
    static constexpr const char* HelpFile = "Dodizor2_Help.chm";

    HelpMenuHandlers(MenuHost& host, MainMenuBar& menus);
    ~HelpMenuHandlers();
    void Bind();
    // "Send Error Report" packs the configuration through the program's archive.
    void UseParameterArchive(ParameterArchive& archive);
    // The relay server of remote support. The item stays greyed until the
    // operator's rights enable it.
    void SetRemoteSupportServer(const HttpsClient::Settings& settings);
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
    void SetFolderChooser(FolderChooser choose) { m_chooseFolder = std::move(choose); }

    // The manual's file in the help folder; the name goes through the catalog.
    static std::string ManualPath(const char* name);
    void OpenManual(const char* name);
    void OnOnlineHelp();
    void OnLogfileOptions();
    void OnSupportRequest();
    void OnRemoteSupport();
    void OnCheckUpdates();
    RemoteSupportDialog* RemoteSupport() const { return m_remoteSupport; }

private:
    // Asks where to, then writes the package with the message.
    void CreateSupportPackage(const std::string& message);
    // The package downloaded under a progress dialog; none when it failed or was cancelled.
    std::optional<ProgUpdate::Offer> DownloadUpdate();

    MenuHost& m_host;
    MainMenuBar& m_menus;
    std::optional<HttpsClient::Settings> m_relay;
    RemoteSupportDialog* m_remoteSupport = nullptr;
    std::optional<UpdateOffer> m_update;
    UpdateInstaller* m_installer = nullptr;
    FolderChooser m_chooseFolder;
    ParameterArchive* m_archive = nullptr;
};
