#pragma once

#include <functional>
#include <string>

class ParameterArchive;
class PredefinedSetTree;

// The start-up step of a first start (a principal table file was missing):
// offers the predefined sets of the "defaults" folder below the parameter
// folder and imports the chosen one with every section. Runs after the
// language is chosen and before the main window is built, so the GUI
// settings are not imported.
class FirstStart {
public:
    // Shows the sets and returns the chosen archive, or "" for none.
    using Chooser = std::function<std::string(const PredefinedSetTree& sets)>;

    FirstStart(ParameterArchive& archive, Chooser choose) : m_archive(archive), m_choose(std::move(choose)) {}

    // The import's result: false when nothing was chosen or the set could
    // not be read.
    bool Run();
    // The archive chosen by Run, handed to the main window.
    const std::string& GetConfigPath() const { return m_configPath; }

private:
    ParameterArchive& m_archive;
    Chooser m_choose;
    std::string m_configPath;
};
