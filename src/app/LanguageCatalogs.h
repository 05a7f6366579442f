#pragma once

#include <string>
#include <vector>

// The language catalogs of the "lang" folder: "<Name>.mo" is the language
// the operator sees as <Name>. An empty language means English, no catalog.
class LanguageCatalogs {
public:
    // What the language dialog offers: the catalogs, and "English" last
    // unless a catalog has that name. Choosing it stores "English", which
    // needs no catalog, so the question is not asked again at the next start.
    struct Choices {
        std::vector<std::string> names;
        bool fallback = false;
    };

    explicit LanguageCatalogs(std::string folder);

    const std::string& Folder() const { return m_folder; }
    // The catalog file of a language.
    std::string CatalogPath(const std::string& language) const;

    // Plain "*.mo" files of the folder, each name up to its last '.',
    // sorted; empty when the folder cannot be read.
    std::vector<std::string> Find() const;
    Choices ListChoices() const;

    // The entry equal to the language (case matters), or -1.
    static int Preselection(const Choices& choices, const std::string& language);
    // The language after OK on entry `index` (an invalid index keeps it).
    static std::string Chosen(const Choices& choices, int index, const std::string& language);
    // Empty and "English" are shown without a catalog unless "English.mo" exists.
    bool NeedsCatalog(const std::string& language) const;

    // True the first time only: the folder is announced once per catalog set.
    bool AnnounceSearchPath();

private:
    std::string m_folder;
    bool m_announced = false;
};
