#include "MenuFrameTest.h"
#include "app/gui/AppMenuHandlers.h"
#include "app/gui/LanguageLoader.h"
#include "parameters/GeneralSettings.h"
#include "parameters/TableFiles.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/notebook.h>

namespace {

// The main window with the application's menus over the catalogs the build
// compiled into its "lang" folder.
class ShippedCatalogTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("shipped_lang_"));
        for (ParaFile* file : {&GuiSettingsFile, &ParameterTableFile}) {
            const std::string path = m_folder.Path() + (file == &GuiSettingsFile ? "/gui.txt" : "/param.txt");
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        m_language = std::make_unique<LanguageLoader>(DZ_LANG_DIR);
        OpenFrame();
        m_handlers = AppMenuHandlers::Install(*m_frame, Context(), *m_language);
    }
    void TearDown() override
    {
        if (m_next)
            m_next->Destroy();
        if (m_frame)
            m_frame->Destroy();
        m_frame = nullptr;
        FlushGui();
        m_handlers.reset();
        // English again for whatever runs next.
        if (m_language)
            m_language->Load("");
        MenuFrameTest::TearDown();
    }
    static std::vector<std::string> MenuTitles(wxFrame& frame)
    {
        std::vector<std::string> titles;
        for (size_t i = 0; i < frame.GetMenuBar()->GetMenuCount(); ++i)
            titles.push_back(frame.GetMenuBar()->GetMenuLabel(i).utf8_string());
        return titles;
    }

    TempFolder m_folder;
    std::unique_ptr<LanguageLoader> m_language;
    std::shared_ptr<AppMenuHandlers> m_handlers;
    Dodizor2Frame* m_next = nullptr;
};

TEST_F(ShippedCatalogTest, GermanChosenFromTheMenuShowsGermanMenusInTheNextWindow)
{
    Dialogs().Expect("Dodizor2 translation", [](wxDialog& d) {
        auto& choice = dynamic_cast<wxSingleChoiceDialog&>(d);
        choice.SetSelection(0); // the one catalog shipped
        GuiAct::Press(d, wxID_OK);
    });
    // Its own answer is already German.
    Dialogs().Answer("Sprachauswahl", wxID_OK);
    Choose(MainMenuBar::Item::Language);
    EXPECT_EQ(TheGeneralSettings()->Language, "German");
    EXPECT_EQ(MenuTitles(*m_frame), (std::vector<std::string>{"&File", "Configuration", "User", "Support", "Help"}))
        << "an open window keeps its texts";

    // The window of the next start.
    m_next = new Dodizor2Frame(nullptr, [](int) { return true; });
    EXPECT_EQ(MenuTitles(*m_next),
              (std::vector<std::string>{"&Datei", "Konfiguration", "Benutzer", "Support", "Hilfe"}));
    MainMenuBar& menus = m_next->Menus();
    const struct {
        MainMenuBar::Item item;
        const char* label;
    } rows[] = {{MainMenuBar::Item::FileOpen, "NC-Datei öffnen..."},
                {MainMenuBar::Item::Quit, "Beenden\tAlt-F4"},
                {MainMenuBar::Item::Language, "Sprache..."},
                {MainMenuBar::Item::About, "Über\tF1"}};
    for (const auto& r : rows)
        EXPECT_EQ(menus.ItemOf(r.item)->GetItemLabel().utf8_string(), r.label);
    EXPECT_EQ(m_next->Notebook()->GetPageText(0).utf8_string(), "Programm");
}

// The build extracted the program's texts; every German text translates one of them.
TEST_F(ShippedCatalogTest, TheTemplateHoldsTheProgramsTextsAndNoGermanTextIsStale)
{
    const std::string pot = ReadText(DZ_TEXT_TEMPLATE);
    for (const char* text : {"msgid \"&File\"", "msgid \"Open NC-File...\"", "msgid \"Quit\\tAlt-F4\"",
                             "msgid \"Jog/Setup\"", "msgid \"Please choose a language:\""})
        EXPECT_NE(pot.find(text), std::string::npos) << text;
    const std::string stale = Shell("msgmerge --quiet --no-fuzzy-matching '" DZ_PO_DIR "/German.po' '" DZ_TEXT_TEMPLATE
                                    "' -o - | msgattrib --only-obsolete --no-wrap");
    EXPECT_EQ(stale, "") << "German texts the program no longer has";
}

} // namespace
