/*
 * Fills the folder of predefined sets, lets the operator choose one and imports it. Run copies the
 * shipped sets before it scans the folder, so that the chooser can offer them, and falls back to
 * the default set when nothing is chosen.
 */
#include "parameters/FirstStart.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/PredefinedSetTree.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const std::vector<std::string>& FirstStart::DefaultSet()
{
    static const std::vector<std::string> set = {"Mill", "Mill 3-axis"};
    return set;
}

bool FirstStart::CopyMissingSets(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // No source folder means nothing to copy, which counts as success.
    if (!fs::is_directory(from, ec))
        return true;
    bool ok = true;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !Utils::MatchFileNameNoCase(it->path().filename().string(), "*.ini"))
            continue;
        // The path below the source is kept: "Mill/a.ini" goes to "Mill/a.ini" under the target
        // folder.
        const fs::path target = fs::path(to) / fs::relative(it->path(), from, ec);
        // Kept apart from ec, so that one failed copy does not end the walk.
        std::error_code copyError;
        fs::create_directories(target.parent_path(), copyError);
        if (!copyError && !fs::exists(target, copyError))
            fs::copy_file(it->path(), target, copyError);
        if (copyError) {
            LogMessage(LogAlways | LogWarning, "predefined set %s not copied: %s", target.string().c_str(),
                       copyError.message().c_str());
            ok = false;
        }
    }
    return ok && !ec;
}

bool FirstStart::Run()
{
    // Each set not copied is logged; the dialog offers those that are there.
    if (!m_shipped.empty() && !CopyMissingSets(m_shipped, Utils::GetDefaultsFolder()))
        LogMessage(LogAlways | LogWarning, "not every predefined set could be copied to %s",
                   Utils::GetDefaultsFolder().c_str());
    PredefinedSetTree sets;
    sets.ScanFolder(Utils::GetConfigFolder(), "defaults");
    // A missing chooser counts as no choice.
    m_configPath = m_choose ? m_choose(sets) : std::string();
    if (m_configPath.empty()) {
        // A machine without axes cannot be used: no choice is the default mill.
        const std::string fallback = sets.FileFor(DefaultSet());
        std::error_code ec;
        // Without a default file the path stays empty, and Import is still called with it.
        if (fs::is_regular_file(fallback, ec))
            m_configPath = fallback;
        LogMessage(LogUserActions | LogMessageLevel, "no set chosen, default: %s", m_configPath.c_str());
    }
    LogMessage(LogUserActions | LogMessageLevel, "Path: %s", m_configPath.c_str());
    return m_archive.Import(m_configPath, ParameterSections::All);
}
