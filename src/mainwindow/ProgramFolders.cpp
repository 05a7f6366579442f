/*
 * Takes the first candidate that is a directory now, and falls back to HOME unchecked.
 */
#include "mainwindow/ProgramFolders.h"

#include "foundation/Folders.h"

#include <cstdlib>
#include <filesystem>

std::string ProgramFolders::StartFolder(const std::string& last, const std::string& samples)
{
    std::error_code ec;
    // With the error code, a failing lookup counts as no directory instead of throwing.
    if (!last.empty() && std::filesystem::is_directory(last, ec))
        return last;
    if (!samples.empty() && std::filesystem::is_directory(samples, ec))
        return samples;
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

std::string ProgramFolders::StartFolder(const std::string& last)
{
    return StartFolder(last, Utils::GetAppSubdirPath("samples"));
}
