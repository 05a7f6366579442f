#pragma once

#include <optional>
#include <string>
#include <vector>

// Which package of a listing updates the running program: names of the form
// "<app>_V<n.nn>_S<build>.deb", versions compared as integers after the dots
// are removed (3.54 is 354), only ones above the installed version, the
// highest first in listing order.
class UpdateSelection {
public:
    struct Choice {
        std::string name;
        int version = 0;
    };

    // "V3.53 17-Apr-2026" gives 353; none when no number follows the first character.
    static std::optional<int> InstalledVersion(const std::string& versionText);
    // A package's own version ("3.60", "3.60-1") as a listed one: 360.
    static std::optional<int> PackageVersion(const std::string& version);
    // The names of a listing: trailing white space removed, the part after the
    // last '/' or '\', empty lines skipped.
    static std::vector<std::string> ParseListing(const std::string& text);
    // The version of a package name of the application; none when the name does not fit.
    static std::optional<int> VersionOfName(const std::string& name, const std::string& appName);
    static std::optional<Choice> FindNewest(const std::vector<std::string>& names, const std::string& appName,
                                            int installed);
    // Letters, digits, '.', '_' and '-' only: a name that can stand in a URL and a path as it is.
    static bool IsSafeName(const std::string& name);
};
