// The program's tables of operator texts and the texts it puts together from
// pieces, looked up in the German catalogue the build compiles: every one is
// there, so none stays English in a German session.

#include "app/gui/LanguageLoader.h"
#include "config/VariableList.h"
#include "coordinates/PitchTableEditor.h"
#include "driver/FirmwareFile.h"
#include "foundation/gui/MissingTextLog.h"
#include "hotkeys/HotkeyCatalog.h"
#include "import/DispenserSettings.h"
#include "import/HpglPenTable.h"
#include "import/LayerTable.h"
#include "import/MessageTally.h"
#include "import/SegmentListModel.h"
#include "io/PredefinedSignals.h"
#include "mainwindow/MachineValueText.h"
#include "parameters/GuiParameters.h"
#include "parameters/SectionBoxes.h"
#include "settings/GuiSettingsForm.h"
#include "support/gui/GuiTest.h"
#include "toolpath/ViewMenu.h"
#include "users/RightsTree.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Holds the German catalogue for the length of one test. SetUp and TearDown wrap those of GuiTest:
// the catalogue is loaded after the base set-up, and Load is called again before the base
// tear-down.
class CatalogTablesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base SetUp doesn't leave this override, so it has to return by itself.
        // m_language then stays null.
        if (IsSkipped())
            return;
        m_language = std::make_unique<LanguageLoader>(DZ_LANG_DIR);
        // A fatal failure in SetUp keeps the test body from running, so no test looks texts up
        // without a loaded catalogue.
        ASSERT_TRUE(m_language->Load("German"));
    }
    void TearDown() override
    {
        // The pointer is null when SetUp returned early on a skip, and TearDown still runs then.
        if (m_language)
            m_language->Load("");
        GuiTest::TearDown();
    }
    // The texts of the list the German catalogue does not hold.
    std::vector<std::string> Untranslated(const std::vector<std::string>& texts) const
    {
        std::vector<std::string> missing;
        // Empty entries and "-" are passed over and never count as missing. For the rest, an empty
        // Lookup result means the catalogue lacks the text. Order and duplicates are kept, so a
        // text listed twice is reported twice.
        for (const std::string& text : texts)
            if (!text.empty() && text != "-" && m_language->Lookup(text).empty())
                missing.push_back(text);
        return missing;
    }

    std::unique_ptr<LanguageLoader> m_language;
};

TEST_F(CatalogTablesTest, EveryTableOfOperatorTextsIsInTheGermanCatalogue)
{
    std::vector<std::string> hotkeys, rights, sections, signals, lexer, layers, pens, segments, dispenser, firmware,
        variables, view;
    for (const HotkeyCatalogEntry& e : HotkeyCatalog::Entries())
        hotkeys.push_back(e.name);
    for (const RightDefinition& r : RightsTree::Standard().Definitions())
        rights.push_back(r.text);
    for (int box = 0; box < SectionBoxes::NumBoxes; ++box)
        sections.push_back(SectionBoxes::BoxLabel(box));
    // Names of numbered axes and hand-set buttons are put together when shown.
    for (int n = 1; n < 100; ++n) {
        // From 10 to 48, input names are taken just for numbers ending in 9: 18 is left out, 19 is
        // taken. Below 10 and from 49 on, every number is taken.
        if (!(n >= 10 && n < 49 && n % 10 != 9))
            signals.push_back(PredefinedSignals::InputName(n));
        // Output names have no gap: all numbers from 1 to 99 are looked up.
        signals.push_back(PredefinedSignals::OutputName(n));
        for (int variant : {0, 1}) {
            // Handset inputs 72 to 77 are left out for both variants; for the outputs below, the
            // gap is 61 to 66.
            if (n < 72 || n > 77)
                signals.push_back(PredefinedSignals::HandsetInputName(n, variant));
            if (n < 61 || n > 66)
                signals.push_back(PredefinedSignals::HandsetOutputName(n, variant));
        }
    }
    for (const auto& row : GuiSettingsForm::LexerRows())
        lexer.push_back(row.name);
    layers = LayerTable::Headings();
    for (const char* heading : HpglPenTable::Headings())
        pens.push_back(heading);
    // The headings depend on the laser flag, so both forms are gathered; a heading they share is
    // merely looked up twice.
    for (bool laser : {false, true})
        for (const std::string& head : SegmentListModel::Headers(laser))
            segments.push_back(head);
    for (const auto& field : DispenserSettings::Fields())
        dispenser.push_back(field.label);
    // Walks the error codes as integers, both ends included. This needs the values between the two
    // enumerators to be contiguous, and a code added outside them isn't checked.
    for (int e = static_cast<int>(FirmwareError::NeedsNewerFirmware); e <= static_cast<int>(FirmwareError::Rejected);
         ++e)
        firmware.push_back(FirmwareErrorText(static_cast<FirmwareError>(e)));
    // EndMacro is one past the last number described.
    for (int n = VariableList::FirstMacro; n < VariableList::EndMacro; ++n)
        variables.push_back(VariableList::Description(n));
    for (const ViewMenu::Item& item : ViewMenu::Items(GuiParameters{}))
        view.push_back(item.text);

    // The rows refer to the vectors above instead of copying them; the table name labels a
    // failure.
    const struct {
        const char* table;
        const std::vector<std::string>& texts;
    } tables[] = {{"hot-key actions", hotkeys},  {"rights", rights},         {"archive sections", sections},
                  {"signals", signals},          {"lexer rows", lexer},      {"layer list", layers},
                  {"pen table", pens},           {"segment list", segments}, {"dispenser", dispenser},
                  {"firmware errors", firmware}, {"variables", variables},   {"view menu", view}};
    for (const auto& t : tables) {
        // An empty list would pass the lookup check below without testing a single text. EXPECT
        // lets the loop go on to the remaining tables after a failure.
        EXPECT_FALSE(t.texts.empty()) << t.table;
        // Comparing with an empty vector makes a failure print the missing texts themselves.
        EXPECT_EQ(Untranslated(t.texts), std::vector<std::string>{}) << t.table;
    }
}

// Texts put together from a catalogue text and values: the values go in
// after the lookup.
TEST_F(CatalogTablesTest, TextsWithValuesAreTranslatedBeforeTheValuesGoIn)
{
    std::string line;
    ASSERT_TRUE(MachineValueText::LineProgress(150, 300, line));
    // 150 of 300 lines gives 50.00%; the trailing space belongs to the expected text.
    EXPECT_EQ(line, "Zeile 150/300 = 50.00% ");

    MessageTally tally;
    tally.Report("X");
    tally.Report("X");
    // Two reports of the same text become one entry with the count 2.
    EXPECT_EQ(tally.Summary(), "X (2-mal)");

    SpindleMapping live;
    live.AddPoint({0, 0, 0});
    live.AddPoint({250, 250, 250});
    // The last mapping point lies at 250 while the editor is given 0 and 500, so Check returns
    // false and the status line ends in X=250.000.
    PitchTableEditor editor(live, 0, 500, "X");
    EXPECT_FALSE(editor.Check());
    EXPECT_EQ(editor.StatusLine([this](const std::string& s) {
        const std::string t = m_language->Lookup(s);
        // Falling back to the source text makes a missing entry show up as English in the
        // comparison.
        return t.empty() ? s : t;
    }),
              "Fehler: Bereich passt nicht zum Verfahrweg der Achse bei X=250.000");
}

// A miss the catalogue reports is recorded with its text; a hit is not.
TEST_F(CatalogTablesTest, TheMissingTextLogRecordsWhatTheCatalogueLacks)
{
    MissingTextLog log;
    // This lookup goes through wxWidgets and not through m_language, so it also shows that Load
    // put the catalogue in force for the whole program.
    EXPECT_EQ(wxGetTranslation("Reset").utf8_string(), "Zurücksetzen");
    EXPECT_EQ(wxGetTranslation("no such \"text\"").utf8_string(), "no such \"text\"");
    // A log target may hold messages back until it is flushed, so this must come before the record
    // is read.
    wxLog::FlushActive();
    EXPECT_EQ(log.Missing(), (std::set<std::string>{"no such \"text\""}));

    // Quotes inside the text are kept, and the "[2]" after the closing quote is dropped. A line
    // that reports no miss gives an empty text, as does a miss of the empty text.
    const struct {
        const char* line;
        const char* text;
    } lines[] = {{"string \"Jog X+\" not found in locale 'x-dodizor2'.", "Jog X+"},
                 {"(i18n) string \"say \"hi\" now\" not found in locale 'de'.", "say \"hi\" now"},
                 {"string \"one file\"[2] not found in locale 'de'.", "one file"},
                 {"Using catalog \"/usr/share/locale/de/LC_MESSAGES/wxstd-3.2.mo\".", ""},
                 {"string \"\" not found in locale 'de'.", ""}};
    for (const auto& l : lines)
        EXPECT_EQ(MissingTextLog::MissedText(l.line), l.text) << l.line;
}

} // namespace
