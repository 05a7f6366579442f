#pragma once

#include "app/LanguageCatalogs.h"
#include "interpreter/TextCatalog.h"

#include <string>

class wxWindow;

// Loads the operator's language from the "lang" folder into the toolkit's
// translations, so `_()` and the core's TextCatalog both translate. No
// locale object is made and the C library's locale is left alone: number
// formatting stays "C" whatever the language.
class LanguageLoader : public TextCatalog {
public:
    explicit LanguageLoader(std::string languageFolder);
    ~LanguageLoader() override;
    LanguageLoader(const LanguageLoader&) = delete;
    LanguageLoader& operator=(const LanguageLoader&) = delete;

    // Drops the current translations and loads the language's catalog; an
    // empty language and "English" without a catalog need none. False (and
    // English texts) when the catalog is missing or broken.
    bool Load(const std::string& language);
    // Asks for a language and loads it; false when cancelled or the load
    // failed. `language` changes only when the operator chose with OK.
    bool Choose(wxWindow* parent, const std::string& caption, std::string& language);

    LanguageCatalogs& Catalogs() { return m_catalogs; }

    std::string Lookup(const std::string& english) const override;

private:
    LanguageCatalogs m_catalogs;
};
