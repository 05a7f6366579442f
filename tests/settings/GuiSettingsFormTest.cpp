// How the GUI-settings dialog's controls map to and from the settings
// record, the lexer rows with their twins, and a save that reads back.

#include "settings/GuiSettingsForm.h"

#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using G = GuiParameters;

// The slider counts thousandths of optDist, so 0.3 shows as 300. 1.001 and 1.023 have no exact
// binary form, and a conversion that cut off a product just below the whole number would lose a
// micrometre. Out-of-range values are clamped: 0.0004 becomes 1 and is saved as 0.001, 2.5 becomes
// 2000 and is saved as 2.0.
TEST(GuiSettingsForm, ResolutionSliderKeepsWholeMicrometres)
{
    const struct {
        double optDist;
        int slider;
        double saved;
    } cases[] = {
        {0.3, 300, 0.3}, {1.001, 1001, 1.001}, {1.023, 1023, 1.023}, {0.0004, 1, 0.001}, {2.5, 2000, 2.0},
    };
    for (const auto& c : cases) {
        GuiParameters record;
        record.optDist = c.optDist;
        const GuiSettingsForm form = GuiSettingsForm::FromRecord(record);
        EXPECT_EQ(form.optSlider, c.slider) << c.optDist;
        form.ApplyTo(record);
        // This compares doubles exactly, so ApplyTo has to arrive at the same double as the
        // literal, not merely one close to it.
        EXPECT_EQ(record.optDist, c.saved) << c.optDist;
    }
}

// The two line limits are shown in thousands with the remainder dropped, so 123456 shows as 123
// and 5000 would be 5 before it is raised to 10.
TEST(GuiSettingsForm, LineLimitsShowWholeThousandsAndSlidersClampToTheirRange)
{
    GuiParameters record;
    record.previewMaxLines = 123456;
    record.toolPathMaxLines = 5000; // below the slider's 10
    record.refreshCut = 2000;       // above the slider's 1500
    const GuiSettingsForm form = GuiSettingsForm::FromRecord(record);
    EXPECT_EQ(form.previewSlider, 123);
    EXPECT_EQ(form.toolPathSlider, 10);
    EXPECT_EQ(form.refreshSlider, 1500);
    // Nothing was edited, yet applying still rewrites the record: it takes the slider positions,
    // so the 456 lines beyond 123000 are gone and the clamped values replace the stored ones.
    form.ApplyTo(record);
    EXPECT_EQ(record.previewMaxLines, 123000);
    EXPECT_EQ(record.toolPathMaxLines, 10000);
    EXPECT_EQ(record.refreshCut, 1500);
}

TEST(GuiSettingsForm, NoCutModeSelectedKeepsTheStoredOne)
{
    GuiParameters record;
    record.previewCutMode = 2;
    GuiSettingsForm form = GuiSettingsForm::FromRecord(record);
    // -1 stands for no selected mode. ApplyTo must skip the field then, or the record would end up
    // with -1 in place of its 2.
    form.cutMode = -1;
    form.ApplyTo(record);
    EXPECT_EQ(record.previewCutMode, 2);
    form.cutMode = 1;
    form.ApplyTo(record);
    EXPECT_EQ(record.previewCutMode, 1);
}

TEST(GuiSettingsForm, DelaysAndEditorFieldsRoundTrip)
{
    GuiParameters record;
    record.toolTipDelay = 50000; // outside the field's range: shown and kept unchanged
    record.toolTipAutoPop = 3000;
    record.toolTipReShow = 1000;
    record.editLimitLines = 250000;
    GuiSettingsForm form = GuiSettingsForm::FromRecord(record);
    // The array order is delay, auto-pop, re-show; index 2 edited below therefore lands in
    // toolTipReShow.
    EXPECT_EQ(form.delays, (std::array<int, 3>{50000, 3000, 1000}));
    EXPECT_EQ(form.editLimit, 250000);
    form.delays[2] = 900;
    // Zero in the form means no limit. It is not copied to editLimitLines, which still holds
    // 250000 after ApplyTo.
    form.editLimit = 0;
    form.editorPath = "/opt/my editor/edit";
    form.externalEditor = true;
    form.powerButton = true;
    form.ApplyTo(record);
    EXPECT_EQ(record.toolTipDelay, 50000);
    EXPECT_EQ(record.toolTipReShow, 900);
    EXPECT_EQ(record.editLimitLines, 250000) << "no limit keeps the line limit";
    EXPECT_EQ(record.externalEditorPath, "/opt/my editor/edit");
    EXPECT_TRUE(record.externalEditor);
    EXPECT_TRUE(record.powerButtonShow);
}

// The auto box depends on optFlag alone, while the slider needs optFlag set and autoOpt clear. The
// third case shows that a ticked autoOpt enables nothing once optFlag is off.
TEST(GuiSettingsForm, OptimizationControlsFollowTheTwoBoxes)
{
    const struct {
        bool opt, autoOpt, autoEnabled, sliderEnabled;
    } cases[] = {{true, false, true, true},
                 {true, true, true, false},
                 {false, true, false, false},
                 {false, false, false, false}};
    for (const auto& c : cases) {
        GuiSettingsForm form;
        form.optFlag = c.opt;
        form.autoOpt = c.autoOpt;
        EXPECT_EQ(form.AutoOptEnabled(), c.autoEnabled) << c.opt << c.autoOpt;
        EXPECT_EQ(form.OptSliderEnabled(), c.sliderEnabled) << c.opt << c.autoOpt;
    }
}

// The kind works as two bits, 1 for italic and 2 for bold, so 3 is both. Kinds outside 0 to 3,
// such as 7 and -1, give an empty optional for both boxes instead of a guess.
TEST(GuiSettingsForm, FontStyleBoxes)
{
    const struct {
        int kind;
        std::optional<bool> bold, italic;
    } cases[] = {
        {0, false, false},
        {1, false, true},
        {2, true, false},
        {3, true, true},
        {7, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GuiSettingsForm::BoldBox(c.kind), c.bold) << c.kind;
        EXPECT_EQ(GuiSettingsForm::ItalicBox(c.kind), c.italic) << c.kind;
        // Bold and italic are either both set or both empty in the table, so testing bold also
        // covers the dereference of italic. StyleKind is checked as the inverse only for kinds 0
        // to 3.
        if (c.bold) {
            EXPECT_EQ(GuiSettingsForm::StyleKind(*c.bold, *c.italic), c.kind);
        }
    }
}

// Rows are looked up by name, so the pairs hold wherever they stand in the table. Each style or
// colour change made through a row must reach both token classes of its pair.
TEST(GuiSettingsForm, PairedRowsChangeTheirTwin)
{
    const struct {
        const char* row;
        int style, twin;
    } pairs[] = {{"Comments", G::StyleComment, G::StyleDefault},
                 {"Default Text", G::StyleActive, G::StyleIdentifier},
                 {"Macro language", G::StyleKeyword1, G::StyleKeyword2}};
    const auto& rows = GuiSettingsForm::LexerRows();
    for (const auto& p : pairs) {
        int index = -1;
        for (int k = 0; k < GuiSettingsForm::NumLexerRows; ++k)
            if (std::string(rows[k].name) == p.row)
                index = k;
        // Stops the test when a name is not found, before -1 could be used as a row index.
        ASSERT_GE(index, 0) << p.row;
        GuiParameters record;
        // The flags are bold, then italic: false and true store 1, and both true store 3 further
        // down.
        GuiSettingsForm::SetRowStyle(record, index, false, true);
        EXPECT_EQ(record.tokenStyles[p.style], 1) << p.row;
        EXPECT_EQ(record.tokenStyles[p.twin], 1) << p.row;
        GuiSettingsForm::SetRowStyle(record, index, true, true);
        EXPECT_EQ(record.tokenStyles[p.twin], 3) << p.row;
        const RgbColour picked{10, 20, 30};
        GuiSettingsForm::SetRowColour(record, index, picked);
        EXPECT_EQ(record.colours[p.style], picked) << p.row;
        EXPECT_EQ(record.colours[p.twin], picked) << p.row;
    }
    // A single row leaves every other style alone.
    GuiParameters record;
    // An untouched record supplies the expected colours, so the loop needs no list of defaults.
    const GuiParameters before;
    GuiSettingsForm::SetRowColour(record, 2, RgbColour{1, 2, 3});
    for (int s = 0; s < G::NumTokenClasses; ++s)
        if (s != G::StyleString) {
            EXPECT_EQ(record.colours[s], before.colours[s]) << s;
        }
    EXPECT_EQ(rows.size(), 21u);
}

// The values travel from form to record to file, then through a second ParaFile and a fresh record
// into another form. Comparing the two ends covers ApplyTo, Save, Load and FromRecord together.
TEST(GuiSettingsForm, SavedSettingsFileReadsBack)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("gui_settings_form_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "GuiSettings.txt").string();
    std::ofstream(path) << "";

    GuiParameters record;
    GuiSettingsForm form = GuiSettingsForm::FromRecord(record);
    form.optFlag = false;
    form.optSlider = 1001;
    form.refreshSlider = 750;
    form.previewSlider = 42;
    form.cutMode = 2;
    form.toolPathSlider = 77;
    form.toolTips = false;
    form.delays = {1500, 4000, 900};
    form.editorPath = "/usr/bin/vi";
    form.editLimit = 5000;
    form.updateServer = "https://updates.example:8443/dz";
    // The blank in the file name is deliberate test data: the value must come back whole, not cut
    // at the space.
    form.updateCaFile = "/etc/dz/update ca.pem";
    form.supportServer = "https://support.example/support";
    form.supportCaFile = "/etc/dz/support ca.pem";
    form.ApplyTo(record);
    // Colours are set on the record directly, not through the form, which is why the check at the
    // end looks at loaded and not at back.
    GuiSettingsForm::SetRowColour(record, 1, RgbColour{9, 8, 7});
    {
        // The writing ParaFile lives only in this block. It is gone before the file is opened
        // again, so the values read below cannot come from its memory.
        ParaFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(record.Save(file));
    }
    ParaFile file;
    ASSERT_TRUE(file.Open(path));
    GuiParameters loaded;
    loaded.Load(file);
    const GuiSettingsForm back = GuiSettingsForm::FromRecord(loaded);
    EXPECT_FALSE(back.optFlag);
    EXPECT_EQ(back.optSlider, 1001);
    EXPECT_EQ(back.refreshSlider, 750);
    EXPECT_EQ(back.previewSlider, 42);
    EXPECT_EQ(back.cutMode, 2);
    EXPECT_EQ(back.toolPathSlider, 77);
    EXPECT_FALSE(back.toolTips);
    EXPECT_EQ(back.delays, form.delays);
    EXPECT_EQ(back.editorPath, "/usr/bin/vi");
    EXPECT_EQ(back.editLimit, 5000);
    EXPECT_EQ(back.updateServer, "https://updates.example:8443/dz");
    EXPECT_EQ(back.updateCaFile, "/etc/dz/update ca.pem");
    EXPECT_EQ(back.supportServer, "https://support.example/support");
    EXPECT_EQ(back.supportCaFile, "/etc/dz/support ca.pem");
    EXPECT_EQ(loaded.colours[G::StyleIdentifier], (RgbColour{9, 8, 7}));
    std::filesystem::remove_all(dir);
}

} // namespace
