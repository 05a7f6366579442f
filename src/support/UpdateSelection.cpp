/*
 * Turns the text of a listing into names and picks the one with the highest version above the
 * installed one. Installed, package and listed versions all go through LeadingNumber, which makes
 * them comparable as integers. No state is kept, and text that does not fit gives an empty result.
 */
#include "support/UpdateSelection.h"

#include <cctype>

namespace {

// The leading decimal integer of the text after removing every '.'.
std::optional<int> LeadingNumber(std::string text)
{
    std::string digits;
    for (char c : text) {
        if (c == '.')
            continue;
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        digits += c;
    }
    // Nine digits fit a 32-bit int, so stoi cannot throw for range.
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    return std::stoi(digits);
}

} // namespace

std::optional<int> UpdateSelection::InstalledVersion(const std::string& versionText)
{
    if (versionText.size() < 2)
        return std::nullopt;
    const size_t blank = versionText.find(' ');
    // In "V3.53 17-Apr-2026" the blank is at 5, so this takes "3.53 " and the blank ends the
    // number.
    return LeadingNumber(blank == std::string::npos ? versionText.substr(1) : versionText.substr(1, blank));
}

std::optional<int> UpdateSelection::PackageVersion(const std::string& version)
{
    return LeadingNumber(version);
}

std::vector<std::string> UpdateSelection::ParseListing(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    // Text ending in a line break yields one last empty line, which is dropped below.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        const size_t slash = line.find_last_of("/\\");
        if (slash != std::string::npos)
            line = line.substr(slash + 1);
        if (!line.empty())
            names.push_back(line);
        start = end + 1;
    }
    return names;
}

std::optional<int> UpdateSelection::VersionOfName(const std::string& name, const std::string& appName)
{
    // The application is everything before the first '_', so an appName containing '_' matches
    // nothing.
    if (name.substr(0, name.find('_')) != appName)
        return std::nullopt;
    const size_t a = name.find("_V");
    const size_t b = name.find("_S");
    if (a == std::string::npos || b == std::string::npos || b <= a)
        return std::nullopt;
    // "app_V3.54_S12.deb" has a = 3 and b = 9, which leaves the four characters "3.54".
    return LeadingNumber(name.substr(a + 2, b - a - 2));
}

std::optional<UpdateSelection::Choice> UpdateSelection::FindNewest(const std::vector<std::string>& names,
                                                                   const std::string& appName, int installed)
{
    std::optional<Choice> best;
    int bestVersion = installed;
    for (const std::string& name : names) {
        const std::optional<int> version = VersionOfName(name, appName);
        // The strict comparison keeps the first of equal versions, and a refused name does not
        // raise bestVersion.
        if (!version || *version <= bestVersion || !IsSafeName(name))
            continue;
        bestVersion = *version;
        best = Choice{name, *version};
    }
    return best;
}

bool UpdateSelection::IsSafeName(const std::string& name)
{
    if (name.empty() || name.front() == '.' || name.size() > 255)
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}
