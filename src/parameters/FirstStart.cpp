#include "parameters/FirstStart.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/PredefinedSetTree.h"

bool FirstStart::Run()
{
    PredefinedSetTree sets;
    sets.ScanFolder(Utils::GetConfigFolder(), "defaults");
    m_configPath = m_choose ? m_choose(sets) : std::string();
    LogMessage(LogUserActions | LogMessageLevel, "Path: %s", m_configPath.c_str());
    return m_archive.Import(m_configPath, ParameterSections::All);
}
