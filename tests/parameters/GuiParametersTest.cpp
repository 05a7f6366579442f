/*
 * Checks how the GUI settings are written to a key=value file and read back: defaults, clamping,
 * colours, escaped texts, window rectangles and message flags. The fixture loads GuiSettings.txt
 * into m_settings before each test; tests then set keys or save a GuiParameters record, and load a
 * record from the result. SetSettingsFile names the file the message flags belong to, and loading
 * from another one counts as an import. A fake screen layout decides which window positions are
 * visible, so a screen can vanish between saving and loading.
 */
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two side-by-side 1920x1080 screens.
class TwoScreens : public DisplayLayout {
public:
    // Returns the screen index, or -1 for a point on no screen. The right and lower edges are
    // exclusive: x = 1919 is on screen 0, 1920 on screen 1 and 3840 on none. With the second
    // screen unplugged, x = 2000 gives -1 as well.
    int GetFromPoint(int x, int y) const override
    {
        if (y < 0 || y >= 1080 || x < 0)
            return -1;
        if (x < 1920)
            return 0;
        return x < 3840 && !secondUnplugged ? 1 : -1;
    }
    int GetCount() const override { return secondUnplugged ? 1 : 2; }
    // Both methods follow this switch at once, also for records that already hold a pointer to the
    // layout.
    bool secondUnplugged = false;
};

class GuiParametersFileTest : public paramtest::ParameterFolderTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because the settings file is looked up in the parameter
        // folder it prepares.
        ParameterFolderTest::SetUp();
        m_settings.Load("GuiSettings.txt");
    }
    std::string Value(ParaFile& file, const std::string& key)
    {
        std::string v;
        // ASSERT cannot be used in a function that returns a value. A missing key is reported by
        // name, and the test goes on with an empty string.
        EXPECT_TRUE(file.GetValue(key, v)) << key;
        return v;
    }

    ParaFile m_settings{ParaFile::WholeFile};
    TwoScreens m_screens;
};

TEST_F(GuiParametersFileTest, FirstStartKeepsTheDefaultsAndSavingWritesEveryKey)
{
    GuiParameters g;
    g.SetSettingsFile(&m_settings);
    g.Load(m_settings);
    const GuiParameters defaults;
    EXPECT_EQ(g.logLevel, 3);
    EXPECT_EQ(g.logMask, 16);
    EXPECT_EQ(g.jogSpeedValue, 1000.0);
    EXPECT_TRUE(g.toolTipsEnabled);
    EXPECT_EQ(g.toolTipAutoPop, 3000);
    EXPECT_EQ(g.previewMaxLines, 10000000) << "whole programs are drawn";
    EXPECT_EQ(g.toolPathMaxLines, 100000);
    EXPECT_EQ(g.coordScale, 0.7);
    EXPECT_EQ(g.optDist, 0.3);
    EXPECT_EQ(g.graficMode, 8);
    for (int c = 0; c < GuiParameters::NumColours; ++c)
        EXPECT_EQ(g.colours[c], defaults.colours[c]) << c;
    EXPECT_EQ(g.colours[GuiParameters::StyleTool], (RgbColour{159, 0, 143, 255}));
    EXPECT_EQ(g.colours[GuiParameters::BackColorRun], (RgbColour{0, 128, 0, 255}));
    EXPECT_EQ(g.tokenStyles[GuiParameters::StyleCoord], 2);
    for (const WindowRect& r : g.windowRects)
        EXPECT_FALSE(r.valid);

    ASSERT_TRUE(g.Save(m_settings));
    EXPECT_EQ(Value(m_settings, "ColorSPECIAL_02"), "132");
    EXPECT_EQ(Value(m_settings, "StyleNUMBER"), "1");
    // The float nearest to 0.2 is about 0.20000000298, which gives 0.200000003 with nine digits.
    // That many digits bring back exactly the same float, so the comparison with 0.2f below can be
    // exact.
    EXPECT_EQ(Value(m_settings, "MachineFrameColor_01"), "0.200000003") << "the float widened to double";
    // The distance is stored in thousandths: 0.3 becomes 300.
    EXPECT_EQ(Value(m_settings, "Opt_Dist"), "300");
    EXPECT_EQ(Value(m_settings, "recentFiles_09"), "");
    EXPECT_EQ(Value(m_settings, "mainWindowMax"), "0");
    EXPECT_EQ(Value(m_settings, "doNotAnoy_07"), "0");
    std::string none;
    EXPECT_FALSE(m_settings.GetValue("mainWindowWidth", none)) << "invalid rectangles store only Max";

    GuiParameters back;
    // A different value goes in first, so the 0.2 seen afterwards must come from the file.
    back.machineFrameColor[1] = 1;
    back.Load(m_settings);
    EXPECT_EQ(back.machineFrameColor[1], 0.2f);

    // The style keys go out in their own order.
    const std::string text = m_settings.Serialize();
    EXPECT_LT(text.find("StyleCOMMENT="), text.find("StyleACTIVE="));
    EXPECT_LT(text.find("StyleIDENTIFIER="), text.find("StyleSTRING="));
    EXPECT_LT(text.find("ColorSPECIAL_02="), text.find("StyleDEFAULT="));
}

TEST_F(GuiParametersFileTest, LineLimitsAreClamped)
{
    // The preview limit is held between 10000 and 10000000, and the tool path limit has its upper
    // end at 1000000. So 5 and 9999 become 10000, 20000000 becomes 10000000, and 250000 passes
    // unchanged.
    struct Case {
        const char* key;
        const char* stored; // nullptr: missing
        int expected;
    };
    const Case cases[] = {
        {"PreviewMaxLines", "5", 10000},           {"PreviewMaxLines", "9999", 10000},
        {"PreviewMaxLines", "20000000", 10000000}, {"PreviewMaxLines", "250000", 250000},
        {"PreviewMaxLines", nullptr, 10000000},    {"ToolPathMaxLines", "2000000", 1000000},
        {"ToolPathMaxLines", "10000", 10000},      {"ToolPathMaxLines", nullptr, 100000},
    };
    int n = 0;
    for (const Case& c : cases) {
        ParaFile file(ParaFile::WholeFile);
        // Each case gets a file name of its own, so no key from an earlier case is left in it.
        file.Load("Limits" + std::to_string(n++) + ".txt");
        if (c.stored)
            file.SetValue(c.key, c.stored);
        GuiParameters g;
        // 12345 lies inside both ranges, so a record that merely kept its old value on a missing
        // key would show up here. The expected result is the default, 10000000 or 100000.
        g.previewMaxLines = g.toolPathMaxLines = 12345;
        g.Load(file);
        const int got = std::string(c.key) == "PreviewMaxLines" ? g.previewMaxLines : g.toolPathMaxLines;
        EXPECT_EQ(got, c.expected) << c.key << "=" << (c.stored ? c.stored : "(missing)");
    }
}

TEST_F(GuiParametersFileTest, ColoursDistanceAndTexts)
{
    m_settings.SetValue("Opt_Dist", "250");
    m_settings.SetValue("ColorFEED_00", "10");
    m_settings.SetValue("ColorFEED_01", "20"); // blue missing: colour kept
    m_settings.SetValue("ColorTOOL_00", "300");
    m_settings.SetValue("ColorTOOL_01", "-1");
    m_settings.SetValue("ColorTOOL_02", "7");
    // The doubled backslash puts two characters, a backslash and an n, into the value. ncFilePath
    // turns them into a line break, while externalEditorPath keeps them as they are.
    m_settings.SetValue("ExternEditorPath", "/usr/bin/ed\\n");
    m_settings.SetValue("NcFilePath", "/home/op/line1\\nline2");
    GuiParameters g;
    // Starts as true, so the missing key has to switch it off rather than leave it alone.
    g.externalEditor = true;
    g.Load(m_settings);
    EXPECT_DOUBLE_EQ(g.optDist, 0.25);
    // A colour is taken over when all three parts are present; the 10 and 20 are not mixed into
    // the old colour.
    EXPECT_EQ(g.colours[GuiParameters::StyleFeed], (RgbColour{0, 128, 0, 255}));
    // Each part keeps its low eight bits: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(g.colours[GuiParameters::StyleTool], (RgbColour{44, 255, 7, 255}));
    EXPECT_EQ(g.externalEditorPath, "/usr/bin/ed\\n") << "read raw";
    EXPECT_EQ(g.ncFilePath, "/home/op/line1\nline2");
    EXPECT_FALSE(g.externalEditor) << "missing key means off";
}

TEST_F(GuiParametersFileTest, LineBreaksInTextsDoNotSplitTheFile)
{
    // Two ways of handling a line break are tested. Recent files and the editor path are read raw,
    // so an escaped break could not be restored and such a text is stored empty. ncFilePath is
    // escaped, and its CR LF comes back as a single \n.
    GuiParameters g;
    g.recentFiles[0] = "/home/op/odd\nname.nc";
    g.recentFiles[1] = "/home/op/part.nc";
    g.externalEditorPath = "/usr/bin/vi\r";
    g.ncFilePath = "/home/op/a\r\nb";
    ASSERT_TRUE(g.Save(m_settings));
    const std::string bytes = paramtest::ReadBytes(Path("GuiSettings.txt"));
    // Lines end in CR LF, so a CR is allowed just in front of an LF. The ASSERT keeps bytes[i + 1]
    // inside the string.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            ASSERT_LT(i + 1, bytes.size());
            EXPECT_EQ(bytes[i + 1], '\n') << "a CR inside a value at " << i;
        }
    }
    EXPECT_EQ(bytes.find("name.nc"), std::string::npos);

    ParaFile reread(ParaFile::WholeFile);
    ASSERT_TRUE(reread.Load("GuiSettings.txt"));
    // A value that broke into two lines would raise the line count of the file read back.
    EXPECT_EQ(reread.GetLineCount(), m_settings.GetLineCount());
    GuiParameters r;
    r.Load(reread);
    EXPECT_EQ(r.recentFiles[0], "") << "a name with a line break is dropped";
    EXPECT_EQ(r.recentFiles[1], "/home/op/part.nc");
    EXPECT_EQ(r.externalEditorPath, "");
    EXPECT_EQ(r.ncFilePath, "/home/op/a\nb");
    EXPECT_TRUE(m_log.Contains("recentFiles holds a line break"));
}

TEST_F(GuiParametersFileTest, WindowRectanglesLoadAndSave)
{
    GuiParameters g;
    // The arguments are width, height, x, y, the maximised flag and the layout used to check the
    // position.
    g.windowRects[0].Set(1200, 800, 100, 50, true, &m_screens);
    g.windowRects[1].Set(640, 480, 2000, 100, false, &m_screens); // second screen
    // A width of 9 is refused while the 10 by 10 window further down is accepted, so the smallest
    // width is 10.
    g.windowRects[2].Set(9, 300, 10, 10, false, &m_screens);      // too narrow
    g.windowRects[3].Set(10, 10, 5000, 10, true, &m_screens);     // off every screen
    g.windowRects[10].Set(300, 200, 10, 10, false, &m_screens);   // kept for the run only
    EXPECT_TRUE(g.windowRects[0].valid);
    EXPECT_FALSE(g.windowRects[2].valid);
    EXPECT_FALSE(g.windowRects[3].valid);
    // The flag is kept although the rectangle is refused, and it is saved as macroWindowMax=1
    // without a size.
    EXPECT_TRUE(g.windowRects[3].maximised);
    ASSERT_TRUE(g.Save(m_settings));
    EXPECT_EQ(Value(m_settings, "mainWindowWidth"), "1200");
    EXPECT_EQ(Value(m_settings, "editorWindowPosX"), "2000");
    EXPECT_EQ(Value(m_settings, "macroWindowMax"), "1");

    // The change comes after saving: the editor window stored at x = 2000 is now on no screen,
    // while the main window at x = 100 still is on one.
    m_screens.secondUnplugged = true;
    GuiParameters r;
    // Bound before Load, so the stored positions are checked against the layout as they are read.
    r.BindDisplayLayout(&m_screens);
    r.Load(m_settings);
    EXPECT_TRUE(r.windowRects[0].valid);
    EXPECT_EQ(r.windowRects[0].width, 1200);
    EXPECT_EQ(r.windowRects[0].height, 800);
    EXPECT_EQ(r.windowRects[0].x, 100);
    EXPECT_EQ(r.windowRects[0].y, 50);
    EXPECT_TRUE(r.windowRects[0].maximised);
    EXPECT_FALSE(r.windowRects[1].valid) << "its screen is gone";
    EXPECT_FALSE(r.windowRects[2].valid);
    EXPECT_TRUE(r.windowRects[3].maximised);
    // This rectangle was set in g but has no place in the file, so a freshly loaded record does
    // not know it.
    EXPECT_FALSE(r.windowRects[10].valid);

    r.ResetWindowPositions();
    for (const WindowRect& w : r.windowRects) {
        EXPECT_FALSE(w.valid);
        EXPECT_FALSE(w.maximised);
    }
    WindowRect small;
    small.Set(10, 10, 0, 0, false, &m_screens);
    EXPECT_TRUE(small.valid);
    // Without a layout every position counts as shown.
    GuiParameters unbound;
    unbound.Load(m_settings);
    EXPECT_TRUE(unbound.windowRects[1].valid);
}

TEST_F(GuiParametersFileTest, DontAnnoyFlagsBelongToTheSettingsFileOnly)
{
    GuiParameters g;
    // Makes m_settings the record's own file: flags set later are written to it, and flags in
    // other files are ignored on loading.
    g.SetSettingsFile(&m_settings);
    EXPECT_TRUE(g.SetDontAnoyFlag(3, true));
    EXPECT_TRUE(g.GetDontAnoyFlag(3));
    // Valid ids run from 0 to 7, so 8 and -1 lie just outside. Setting such a flag returns false
    // and logs the failed condition; reading one gives false.
    EXPECT_FALSE(g.SetDontAnoyFlag(8, true));
    EXPECT_TRUE(m_log.Contains("id >= 0 && id < NumMsgBoxIDs"));
    EXPECT_FALSE(g.GetDontAnoyFlag(-1));
    EXPECT_FALSE(m_settings.IsModified()) << "the flag is written at once";
    EXPECT_NE(paramtest::ReadBytes(Path("GuiSettings.txt")).find("doNotAnoy_03=1\r\n"), std::string::npos);
    // The font size is in the file too, so setting one flag saves the whole record and not just
    // its own key.
    EXPECT_NE(paramtest::ReadBytes(Path("GuiSettings.txt")).find("FONTSIZE=10\r\n"), std::string::npos);

    // An imported archive brings neither flags nor the backup mark.
    ParaFile import(ParaFile::WholeFile);
    import.Load("Import.txt");
    import.SetValue("doNotAnoy_03", "0");
    import.SetValue("doNotAnoy_05", "1");
    import.SetValue("FullBackupDone", "1");
    import.SetValue("FONTSIZE", "14");
    // Flag 3 stays on against the stored 0 and flag 5 stays off against the stored 1, while the
    // font size, an ordinary setting, changes to 14.
    g.Load(import);
    EXPECT_TRUE(g.GetDontAnoyFlag(3));
    EXPECT_FALSE(g.GetDontAnoyFlag(5));
    EXPECT_FALSE(g.fullBackupDone);
    EXPECT_EQ(g.fontSize, 14);

    // An export carries them.
    ParaFile exported(ParaFile::WholeFile);
    exported.Load("Export.txt");
    ASSERT_TRUE(g.Save(exported));
    EXPECT_EQ(Value(exported, "doNotAnoy_03"), "1");

    // Reading its own file does take the flags, and flag 3 was stored there as 1.
    g.Load(m_settings);
    EXPECT_TRUE(g.GetDontAnoyFlag(3));
    g.ClearDontAnoyFlags();
    EXPECT_FALSE(g.GetDontAnoyFlag(3));
}

} // namespace

// Stands behind the end of the unnamed namespace but can still use the fixture, as those names
// stay visible in the rest of the source file.
TEST_F(GuiParametersFileTest, ViewFlagsAndRendererTextsKeepTheirKeys)
{
    GuiParameters g;
    // Off and on alternate through the view flags, so two neighbouring keys that were swapped
    // would be noticed.
    g.showMachine = false;
    g.showCoordSys = true;
    g.showMainObject = false;
    g.showToolPath = true;
    g.simpleMachine = false;
    g.glVendor = "Vendor A";
    // The CR LF is stored as a backslash and an n, and is read back as a single \n; the CR is not
    // restored.
    g.glVersion = "4.6\r\nCore";
    g.glRenderer = "Soft";
    EXPECT_EQ(g.editLimitLines, 1000000);
    g.editLimitLines = 250000;
    g.updateServer = "https://updates.example:8443/dz";
    g.updateCaFile = "/etc/dz/update-ca.pem";
    g.supportServer = "https://support.example/support";
    g.supportCaFile = "/etc/dz/support-ca.pem";
    ASSERT_TRUE(g.Save(m_settings));
    // The keys follow no common pattern (ShowMachine, simpleMachine, EDIT_LIMIT_LINES), so they
    // are spelled out. Renaming one would leave the value in existing settings files unread.
    const std::pair<const char*, const char*> stored[] = {
        {"ShowMachine", "0"},
        {"ShowCoordSys", "1"},
        {"ShowMainObject", "0"},
        {"ShowToolPath", "1"},
        {"simpleMachine", "0"},
        {"Vendor", "Vendor A"},
        {"Version", "4.6\\nCore"},
        {"Renderer", "Soft"},
        {"EDIT_LIMIT_LINES", "250000"},
        {"UpdateServer", "https://updates.example:8443/dz"},
        {"UpdateCaFile", "/etc/dz/update-ca.pem"},
        {"SupportServer", "https://support.example/support"},
        {"SupportCaFile", "/etc/dz/support-ca.pem"},
    };
    for (const auto& [key, value] : stored)
        EXPECT_EQ(Value(m_settings, key), value) << key;

    // A fresh record shows that the same keys are used for reading, which the stored texts alone
    // do not prove.
    GuiParameters back;
    back.Load(m_settings);
    EXPECT_FALSE(back.showMachine);
    EXPECT_TRUE(back.showCoordSys);
    EXPECT_FALSE(back.showMainObject);
    EXPECT_TRUE(back.showToolPath);
    EXPECT_FALSE(back.simpleMachine);
    EXPECT_EQ(back.glVendor, "Vendor A");
    EXPECT_EQ(back.glVersion, "4.6\nCore");
    EXPECT_EQ(back.glRenderer, "Soft");
    EXPECT_EQ(back.editLimitLines, 250000);
    EXPECT_EQ(back.updateServer, "https://updates.example:8443/dz");
    EXPECT_EQ(back.updateCaFile, "/etc/dz/update-ca.pem");
    EXPECT_EQ(back.supportServer, "https://support.example/support");
    EXPECT_EQ(back.supportCaFile, "/etc/dz/support-ca.pem");
}
