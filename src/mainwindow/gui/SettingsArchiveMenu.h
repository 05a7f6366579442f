#pragma once

#include <memory>
#include <string>
#include <vector>

class MainMenuBar;
class MenuHost;
class ParameterArchive;

// "Import settings" and "Export settings": a parameter archive of the
// groups the operator ticks. After an import the window takes up what
// arrived: the machine configuration, the offsets and tools in the preview,
// and the operator learns why tool variables were kept.
class SettingsArchiveMenu {
public:
    SettingsArchiveMenu(MenuHost& host, MainMenuBar& menus);
    // The program's archive with its groups registered.
    void Bind(ParameterArchive& archive);

    void OnExport();
    void OnImport();
    // An archive named on the command line, once the start has logged its
    // user in: every section it carries, under the same rights as OnImport.
    void ImportNamedAtStart(const std::string& path);

private:
    // The window takes up what the last import brought and names it, and
    // what was refused, in the message list.
    void TakeUpImport(const std::string& path);
    void ListRefused(const std::string& path, const std::vector<std::string>& names);
    // The GUI record holds the archive path; a failed write is shown.
    void SaveGuiRecord();
    MenuHost& m_host;
    MainMenuBar& m_menus;
    ParameterArchive* m_archive = nullptr;
    // The archive may outlive the window: its hooks ask this first, so a
    // later import never calls a closed window.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
