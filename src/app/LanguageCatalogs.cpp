/*
 * Maps the .mo files of one folder to language names and back. Find scans the folder, ListChoices
 * adds English where it is absent, and Preselection and Chosen translate between a language and
 * its index. Both must be given the same Choices, since an index means nothing in another list.
 * Nothing found is cached: each listing reads the folder afresh.
 */
#include "app/LanguageCatalogs.h"

#include "foundation/LogMessage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

LanguageCatalogs::LanguageCatalogs(std::string folder) : m_folder(std::move(folder))
{}

std::string LanguageCatalogs::CatalogPath(const std::string& language) const
{
    return (fs::path(m_folder) / (language + ".mo")).string();
}

bool LanguageCatalogs::AnnounceSearchPath()
{
    if (m_announced)
        return false;
    m_announced = true;
    LogMessage(LogAlways | LogVerbose, "locale catalog search path: %s", m_folder.c_str());
    return true;
}

std::vector<std::string> LanguageCatalogs::Find() const
{
    std::vector<std::string> names;
    std::error_code ec;
    // Errors land in ec instead of being thrown: an unreadable folder gives an empty list, and a
    // failure midway keeps the names found so far.
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const fs::path& file = it->path();
        if (file.extension() != ".mo")
            continue;
        LogMessage(LogAlways | LogVerbose, "language found: %s", file.filename().c_str());
        names.push_back(file.stem().string());
    }
    // The directory order differs between file systems; the dialog should not.
    std::sort(names.begin(), names.end());
    return names;
}

LanguageCatalogs::Choices LanguageCatalogs::ListChoices() const
{
    Choices choices;
    choices.names = Find();
    // The program's own texts are English: it is always a choice, also beside catalogs.
    if (std::find(choices.names.begin(), choices.names.end(), "English") == choices.names.end()) {
        choices.names.push_back("English");
        choices.fallback = true;
    }
    return choices;
}

int LanguageCatalogs::Preselection(const Choices& choices, const std::string& language)
{
    for (size_t i = 0; i < choices.names.size(); ++i)
        if (choices.names[i] == language)
            return static_cast<int>(i);
    return -1;
}

std::string LanguageCatalogs::Chosen(const Choices& choices, int index, const std::string& language)
{
    // Tested for below zero before the cast, because -1 (no entry) would become a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= choices.names.size())
        return language;
    return choices.names[static_cast<size_t>(index)];
}

bool LanguageCatalogs::NeedsCatalog(const std::string& language) const
{
    if (language.empty())
        return false;
    std::error_code ec;
    // Only "English" reaches the file test, and a test that fails counts as no file. Another
    // language needs a catalog even when its file is absent.
    return language != "English" || fs::exists(CatalogPath(language), ec);
}
