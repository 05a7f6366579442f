/*
 * Checks paths and loads a folder's tables into the application context. LoadParameters calls
 * PathProblem before each open so that an error can name its cause, and passes the parameter table
 * to the settings only after CheckTable has found it usable. The tool table comes last, so a
 * failure there returns false with the settings already loaded.
 */
#include "support/ParameterFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/AppContext.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"

namespace fs = std::filesystem;

std::string PathProblem(const fs::path& path, bool folder)
{
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // Tested ahead of the general error so that a missing path gives exactly "not found", the text
    // LoadParameters compares with.
    if (st.type() == fs::file_type::not_found || ec == std::errc::no_such_file_or_directory)
        return "not found";
    if (ec)
        return ec.message();
    if (folder ? !fs::is_directory(st) : !fs::is_regular_file(st))
        return folder ? "not a folder" : "not a regular file";
    if (::access(path.c_str(), folder ? R_OK | X_OK : R_OK) != 0)
        return std::strerror(errno);
    return "";
}

bool LoadParameters(AppContext& context, const fs::path& folder, std::string& error, std::string& warning)
{
    ParaFile params;
    const fs::path table = folder / "ParameterTable.txt";
    std::string problem = PathProblem(table, false);
    // When the path passes but Open fails, the message ends after the file name, without a cause.
    if (!problem.empty() || !params.Open(table.string())) {
        error = "cannot read " + table.string() + (problem.empty() ? "" : ": " + problem);
        return false;
    }
    const AxisParameters::TableCheck check = AxisParameters::CheckTable(params);
    if (!check.usable) {
        error = table.string() + " is unusable: " + check.problem;
        return false;
    }
    if (!check.problem.empty())
        warning = table.string() + ": " + check.problem;
    context.Settings().Load(params, false);

    const fs::path toolFile = folder / "ToolTable.txt";
    problem = PathProblem(toolFile, false);
    // Absence alone is tolerated: a ToolTable.txt that is a folder or unreadable is an error.
    if (problem != "not found") {
        ParaFile tools;
        if (!problem.empty() || !tools.Open(toolFile.string())) {
            error = "cannot read " + toolFile.string() + (problem.empty() ? "" : ": " + problem);
            return false;
        }
        context.Tools().Load(tools);
    }
    return true;
}
