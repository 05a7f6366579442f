#pragma once

#include <functional>
#include <string>
#include <vector>

class ParameterArchive;
class PredefinedSetTree;

// The start-up step of a first start (a principal table file was missing):
// offers the predefined sets of the "defaults" folder below the parameter
// folder and imports the chosen one with every section. Runs after the
// language is chosen and before the main window is built, so the GUI
// settings are not imported.
//
// The sets shipped with the program are copied into that folder first
// (never over a file already there), and a start without a choice takes
// the default mill, so a new machine always has axes.
class FirstStart {
public:
    // Shows the sets and returns the chosen archive, or "" for none.
    using Chooser = std::function<std::string(const PredefinedSetTree& sets)>;
    // The set a start without a choice imports, as tree item texts.
    static const std::vector<std::string>& DefaultSet();

    // shippedFolder: the program's own folder of sets ("" for none).
    FirstStart(ParameterArchive& archive, Chooser choose, std::string shippedFolder = {})
        : m_archive(archive), m_choose(std::move(choose)), m_shipped(std::move(shippedFolder))
    {}

    // The import's result: false when the set could not be read, or when
    // nothing was chosen and there is no default set.
    [[nodiscard]] bool Run();
    // The archive imported (or tried) by Run, handed to the main window.
    const std::string& GetConfigPath() const { return m_configPath; }

    // Copies the "*.ini" files below `from` into `to`, keeping subfolders and
    // leaving files that exist; false (with a log line) when one failed.
    [[nodiscard]] static bool CopyMissingSets(const std::string& from, const std::string& to);

private:
    ParameterArchive& m_archive;
    Chooser m_choose;
    std::string m_shipped;
    std::string m_configPath;
};
