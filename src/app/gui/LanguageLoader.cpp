#include "app/gui/LanguageLoader.h"

#include "foundation/LanguageNames.h"
#include "foundation/LogMessage.h"

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <utility>

namespace {

// The translations take any language code; ours names the catalog file.
constexpr const char* kLanguageTag = "x-dodizor2";

// Finds "<folder>/<language>.mo": the catalog's file name is the language.
// The toolkit's own catalog (stock buttons such as "Cancel") comes from the
// system's locale folders, in the language the name stands for.
class LanguageFolderLoader : public wxTranslationsLoader {
public:
    LanguageFolderLoader(LanguageCatalogs& catalogs, std::string language)
        : m_catalogs(catalogs), m_language(std::move(language))
    {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        if (domain.utf8_string() != m_language)
            return ToolkitCatalog(domain, lang);
        m_catalogs.AnnounceSearchPath();
        const std::string path = m_catalogs.CatalogPath(domain.utf8_string());
        if (!wxFileExists(wxString::FromUTF8(path)))
            return nullptr;
        return wxMsgCatalog::CreateFromFile(wxString::FromUTF8(path), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString tags;
        tags.push_back(kLanguageTag);
        return tags;
    }

private:
    wxMsgCatalog* ToolkitCatalog(const wxString& domain, const wxString& lang)
    {
        const wxLanguageInfo* info = wxUILocale::FindLanguageInfo(wxString::FromUTF8(m_language));
        if (info == nullptr)
            return nullptr;
        wxMsgCatalog* catalog = m_system.LoadCatalog(domain, info->CanonicalName);
        if (catalog == nullptr && lang != kLanguageTag)
            catalog = m_system.LoadCatalog(domain, lang);
        return catalog;
    }

    LanguageCatalogs& m_catalogs;
    std::string m_language;
    wxFileTranslationsLoader m_system;
};

// The language the locale of the messages names, as the choices name it:
// "de_DE.UTF-8" gives "German". None, "C" and "POSIX" give the program's own English.
std::string LocaleLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string locale(value);
        const wxLanguageInfo* info = wxUILocale::FindLanguageInfo(locale.substr(0, locale.find_first_of(".@")));
        if (info == nullptr)
            break;
        const std::string name = info->Description.utf8_string();
        return name.substr(0, name.find(" ("));
    }
    return "English";
}

// A stock button (OK, Cancel, ...) shows the toolkit's own item, whose label
// the toolkit translates for the system's locale, not for the language
// chosen here: the items take the labels of the chosen language. Buttons
// made afterwards show them.
void ShowStockLabelsInLanguage()
{
    static const struct {
        int id;
        const char* item;
    } items[] = {
        {wxID_OK, "gtk-ok"},     {wxID_CANCEL, "gtk-cancel"}, {wxID_YES, "gtk-yes"},
        {wxID_NO, "gtk-no"},     {wxID_CLOSE, "gtk-close"},   {wxID_APPLY, "gtk-apply"},
        {wxID_SAVE, "gtk-save"}, {wxID_OPEN, "gtk-open"},     {wxID_HELP, "gtk-help"},
        {wxID_ADD, "gtk-add"},   {wxID_REMOVE, "gtk-remove"}, {wxID_DELETE, "gtk-delete"},
    };
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (const auto& i : items) {
        wxString label = wxGetStockLabel(i.id, wxSTOCK_WITH_MNEMONIC);
        label.Replace("_", "__");
        label.Replace("&", "_");
        const std::string text = label.utf8_string();
        GtkStockItem item{};
        item.stock_id = const_cast<gchar*>(i.item);
        item.label = const_cast<gchar*>(text.c_str());
        gtk_stock_add(&item, 1); // copied
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
}

} // namespace

LanguageLoader::LanguageLoader(std::string languageFolder) : m_catalogs(std::move(languageFolder))
{
    TextCatalog::SetActive(this);
}

LanguageLoader::~LanguageLoader()
{
    TextCatalog::SetActive(nullptr);
    wxTranslations::Set(nullptr);
}

bool LanguageLoader::Load(const std::string& language)
{
    wxTranslations::Set(nullptr);
    if (!m_catalogs.NeedsCatalog(language)) {
        ShowStockLabelsInLanguage();
        return true;
    }
    auto* translations = new wxTranslations;
    translations->SetLoader(new LanguageFolderLoader(m_catalogs, language));
    translations->SetLanguage(kLanguageTag);
    if (!translations->AddCatalog(wxString::FromUTF8(language))) {
        delete translations;
        ShowStockLabelsInLanguage();
        return false;
    }
    // Without it the stock buttons stay English; the program's texts do not need it.
    if (!translations->AddStdCatalog())
        LogMessage(LogAlways | LogWarning, "the toolkit's catalog for %s is not installed", language.c_str());
    wxTranslations::Set(translations);
    ShowStockLabelsInLanguage();
    LogMessage(LogAlways | LogVerbose, "language catalog loaded: %s.mo", language.c_str());
    return true;
}

bool LanguageLoader::Choose(wxWindow* parent, const std::string& caption, std::string& language)
{
    m_catalogs.AnnounceSearchPath();
    const LanguageCatalogs::Choices choices = m_catalogs.ListChoices();
    wxArrayString names;
    for (const std::string& n : choices.names)
        names.push_back(wxString::FromUTF8(LanguageOwnName(n)));
    wxSingleChoiceDialog dialog(parent, _("Please choose a language:"), wxString::FromUTF8(caption), names);
    // A list of two or three lines is laid out smaller than its own scroll bar
    // (the toolkit then warns on standard error): it gets room for several.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* list = dynamic_cast<wxListBox*>(child))
            list->SetMinSize(dialog.FromDIP(wxSize(240, 160)));
    dialog.GetSizer()->SetSizeHints(&dialog);
    // Without a language yet, the one of the locale, else English: never
    // merely the first catalog.
    int preselect = LanguageCatalogs::Preselection(choices, language);
    if (preselect < 0)
        preselect = LanguageCatalogs::Preselection(choices, LocaleLanguage());
    if (preselect < 0)
        preselect = LanguageCatalogs::Preselection(choices, "English");
    if (preselect >= 0)
        dialog.SetSelection(preselect);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    language = LanguageCatalogs::Chosen(choices, dialog.GetSelection(), language);
    return Load(language);
}

std::string LanguageLoader::Lookup(const std::string& english) const
{
    wxTranslations* translations = wxTranslations::Get();
    if (translations == nullptr)
        return std::string();
    const wxString* text = translations->GetTranslatedString(wxString::FromUTF8(english));
    return text ? text->utf8_string() : std::string();
}
