/*
 * Builds two small catalogs with msgfmt, loads them through LanguageLoader and checks that the
 * toolkit's texts and TextCatalog change together while numbers keep the C format. The later tests
 * cover a missing catalog, the log line for the search path, and the dialog that lets the user
 * choose. A loaded language stays in force beyond the call that loaded it, so each expectation
 * depends on the last load before it.
 */
#include "app/gui/LanguageLoader.h"

#include "foundation/LogSink.h"
#include "interpreter/TextCatalog.h"
#include "support/MemorySink.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/choicdlg.h>
#include <wx/intl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Catalogs compiled with msgfmt into a "lang" folder of the test's own.
class LanguageLoaderTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base class returns only from the base SetUp, so this one has to look for
        // it and stop as well.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.Create("dz_lang_"));
        Compile("Deutsch", "Bitte eine Sprache wählen:");
        Compile("Francais", "Veuillez choisir une langue :");
        m_previous = LogSink::Install(&sink);
    }
    void TearDown() override
    {
        LogSink::Install(m_previous);
        GuiTest::TearDown();
    }

    // Writes a catalog source with a header entry, which names the character set, and one
    // translated message, then has msgfmt compile it. The source is removed, which leaves only the
    // .mo file in the folder.
    void Compile(const std::string& name, const std::string& text)
    {
        const fs::path po = fs::path(m_dir.Path()) / (name + ".po");
        // The unnamed stream closes at the end of this statement, so the text is complete on disk
        // before msgfmt reads it.
        std::ofstream(po) << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                          << "msgid \"Please choose a language:\"\nmsgstr \"" << text << "\"\n";
        const std::string cmd =
            "msgfmt -o '" + (fs::path(m_dir.Path()) / (name + ".mo")).string() + "' '" + po.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        fs::remove(po);
    }
    const std::string& Dir() const { return m_dir.Path(); }

    MemorySink sink;

private:
    TempFolder m_dir;
    LogSink* m_previous = nullptr;
};

TEST_F(LanguageLoaderTest, LoadedCatalogTranslatesAndNumbersStayC)
{
    LanguageLoader loader(Dir());
    ASSERT_TRUE(loader.Load("Deutsch"));
    EXPECT_EQ(wxString(_("Please choose a language:")).utf8_string(), "Bitte eine Sprache wählen:");
    EXPECT_EQ(TextCatalog::Translate("Please choose a language:"), "Bitte eine Sprache wählen:");
    EXPECT_EQ(TextCatalog::Translate("Not in the catalog"), "Not in the catalog");
    // With a null locale, setlocale only reports the current one. Any other numeric locale could
    // turn the decimal point into a comma when numbers are printed or read.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_TRUE(sink.Contains("language catalog loaded: Deutsch.mo"));

    ASSERT_TRUE(loader.Load("Francais"));
    EXPECT_EQ(TextCatalog::Translate("Please choose a language:"), "Veuillez choisir une langue :");
}

TEST_F(LanguageLoaderTest, MissingCatalogFailsAndLeavesEnglish)
{
    LanguageLoader loader(Dir());
    ASSERT_TRUE(loader.Load("Deutsch"));
    // The failed load also drops the German loaded before it: the text is English again on the
    // next line.
    EXPECT_FALSE(loader.Load("Italiano"));
    EXPECT_EQ(wxString(_("Please choose a language:")).utf8_string(), "Please choose a language:");
    EXPECT_TRUE(loader.Load(""));
    EXPECT_TRUE(loader.Load("English"));
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(LanguageLoaderTest, SearchPathIsLoggedOnceHoweverOftenCatalogsAreLoaded)
{
    LanguageLoader loader(Dir());
    // Loads Deutsch, Francais, Deutsch on one loader, so a change of language must not log the
    // path again either.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(loader.Load(i % 2 ? "Francais" : "Deutsch"));
    int lines = 0;
    for (const std::string& l : sink.lines)
        lines += l.find("locale catalog search path: " + Dir()) != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(LanguageLoaderTest, DialogPreselectsTheLanguageAndLoadsTheChoice)
{
    LanguageLoader loader(Dir());
    std::string language = "Francais";
    Dialogs().Expect("Dodizor2 translation", [](wxDialog& d) {
        auto* choice = dynamic_cast<wxSingleChoiceDialog*>(&d);
        ASSERT_NE(choice, nullptr);
        // The catalogs are listed by name, Deutsch at 0 and Francais at 1, so the stored
        // "Francais" is preselected.
        EXPECT_EQ(choice->GetSelection(), 1);
        const wxImage shot = SaveScreenshot(&d, "app_language_choice");
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        choice->SetSelection(0);
        GuiAct::Press(d, wxID_OK);
    });
    // The toolkit's warnings go to standard error: kept in a file while the dialog shows.
    std::fflush(stderr);
    const std::string warnings = Dir() + "/stderr.txt";
    // Descriptor 2 itself is redirected, because the toolkit's C libraries do not write through
    // std::cerr. The copy in saved is what restores it later.
    const int saved = dup(2);
    const int file = open(warnings.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    close(file);
    const bool chosen = loader.Choose(Frame(), "Dodizor2 translation", language);
    // Text still buffered has to reach the file before descriptor 2 points to the old target
    // again.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    EXPECT_TRUE(chosen);
    std::ifstream in(warnings);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // GLib marks its serious warnings with this word; on a failure everything that was written is
    // shown.
    EXPECT_EQ(written.find("CRITICAL"), std::string::npos) << written;
    EXPECT_EQ(language, "Deutsch");
    EXPECT_EQ(TextCatalog::Translate("Please choose a language:"), "Bitte eine Sprache wählen:");

    // Cancel returns false and leaves the variable at the "Deutsch" of the first round.
    Dialogs().Answer("Dodizor2 translation", wxID_CANCEL);
    EXPECT_FALSE(loader.Choose(Frame(), "Dodizor2 translation", language));
    EXPECT_EQ(language, "Deutsch");
    loader.Load("");
}

} // namespace
