#pragma once

#include "support/HttpsClient.h"

#include <functional>
#include <optional>
#include <string>

class MainMenuBar;
class wxWindow;
class MenuHost;
class ParameterArchive;
class RemoteSupportDialog;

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
    // The update check found a verified package; only then is "Check for
    // Updates" offered. Its choice installs the package after the program ends.
    void OfferUpdate(const std::string& name, const std::string& packagePath);
    // Where the support package goes: the folder chosen, empty when cancelled.
    // The desktop's folder chooser by default.
    using FolderChooser = std::function<std::string(wxWindow& parent)>;
    void SetFolderChooser(FolderChooser choose) { m_chooseFolder = std::move(choose); }
    // The package the operator chose to install at the end; empty for none.
    const std::string& PendingInstall() const { return m_pendingInstall; }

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

    MenuHost& m_host;
    MainMenuBar& m_menus;
    std::optional<HttpsClient::Settings> m_relay;
    RemoteSupportDialog* m_remoteSupport = nullptr;
    std::string m_updateName;
    std::string m_updatePath;
    std::string m_pendingInstall;
    FolderChooser m_chooseFolder;
    ParameterArchive* m_archive = nullptr;
};
