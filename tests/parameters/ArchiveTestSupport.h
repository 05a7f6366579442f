#pragma once

// A parameter folder with its table files open, a settings store, a tool
// table and an archive with the standard section owners; macros and icons in
// the folder's "macros" and "icons".

#include "parameters/ParaFile.h"
#include "parameters/ParameterArchive.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/StandardArchiveSections.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"

#include "ParameterTestSupport.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace paramtest {

// The live objects an archive works on, over the table files of the current
// parameter folder.
class ArchiveSetup {
public:
    ~ArchiveSetup() { Close(); }
    void Open(const std::string& folder)
    {
        m_view = std::make_unique<Parameters>();
        m_firstStart = !Parameters::OpenParameterFiles();
        m_store = std::make_unique<SettingsStore>();
        UseSettingsStore(m_store.get());
        m_store->Load(ParameterTableFile, true);
        m_tools = std::make_unique<ToolTable>();
        m_view->LoadVariables(VariableTableFile);
        m_sections = std::make_unique<StandardArchiveSections>(*m_store, *m_tools, *m_view);
        m_archive = std::make_unique<ParameterArchive>();
        m_sections->RegisterWith(*m_archive);
        m_archive->SetFolders(folder + "/macros", folder + "/icons");
        std::filesystem::create_directories(folder + "/macros");
        std::filesystem::create_directories(folder + "/icons");
    }
    void Close()
    {
        m_archive.reset();
        m_sections.reset();
        m_tools.reset();
        if (m_store)
            UseSettingsStore(nullptr);
        m_store.reset();
        m_view.reset();
    }

    bool m_firstStart = false;
    std::unique_ptr<Parameters> m_view;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<ToolTable> m_tools;
    std::unique_ptr<StandardArchiveSections> m_sections;
    std::unique_ptr<ParameterArchive> m_archive;
};

// The key=value lines of a file on disk, by key.
inline std::map<std::string, std::string> KeysOfFile(const std::string& path)
{
    ParaFile f;
    std::map<std::string, std::string> keys;
    if (!f.Open(path))
        return keys;
    for (std::size_t i = 0; i < f.GetLineCount(); ++i) {
        const std::string& line = f.GetLine(i);
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            keys.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return keys;
}

class ArchiveFolderTest : public ParameterFolderTest, protected ArchiveSetup {
protected:
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        Open(m_folder);
    }
    void TearDown() override
    {
        Close();
        ParameterFolderTest::TearDown();
    }
    // Closes everything and opens a new, empty parameter folder below the
    // test's root.
    void SwitchToFreshFolder(const std::string& name)
    {
        Close();
        setenv("XDG_CONFIG_HOME", (m_root + "/" + name).c_str(), 1);
        m_folder = Utils::GetConfigFolder();
        std::filesystem::create_directories(m_folder);
        Open(m_folder);
    }
    std::map<std::string, std::string> KeysOf(const std::string& file) const { return KeysOfFile(Path(file)); }
};

} // namespace paramtest
