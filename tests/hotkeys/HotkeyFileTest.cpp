/*
 * Checks how the hotkey table is written to and read from parameter files, using real files in a
 * temporary folder. Save is compared byte for byte, then by record numbering, then by a full round
 * trip. Loading is driven by a list of cases that cover the current layout, two older ones and
 * imports. Tables are compared through Describe, which flattens them to strings, so order counts
 * as well as content.
 */
#include "HotkeyTestDoubles.h"
#include "hotkeys/Hotkeys.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace hktest;

namespace {

class HotkeyFileTest : public ::testing::Test {
protected:
    TempFolder m_dir;
    RecordingHost m_host;
    ScriptedPrompt m_prompt;
    FixedJogSettings m_settings;
    Hotkeys m_table{m_prompt, m_settings};
    ParaFile m_hotkeys;
    ParaFile m_gui;
    ParaFile m_import;

    void SetUp() override
    {
        // The folder has to exist first, since Path builds the names of the three files from it.
        ASSERT_TRUE(m_dir.Create("hotkeys"));
        ASSERT_TRUE(m_hotkeys.Create(Path("Hotkeys.txt")));
        ASSERT_TRUE(m_gui.Create(Path("GuiSettings.txt")));
        ASSERT_TRUE(m_import.Create(Path("Import.txt")));
        m_table.SetFrame(&m_host);
    }

    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    // Hands out pointers to the fixture's own files, hotkeys first and GUI settings second. The
    // loader may consult or rewrite them even when it reads from a third file.
    Hotkeys::Files Files() { return {&m_hotkeys, &m_gui}; }

    std::string OnDisk(const std::string& name) const
    {
        // Binary mode keeps the carriage returns, which the tests compare.
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Ends lines with a bare line feed, unlike Save, which writes CR LF. That difference lets a
    // test tell prepared content from a file that Save has written.
    static void Fill(ParaFile& file, const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines)
            file.AddLine(l, ParaFile::LineEnd::Lf);
    }

    // Every binding as "action:type:code/mod/char/signal/key", in table order.
    static std::vector<std::string> Describe(const Hotkeys& t)
    {
        std::vector<std::string> out;
        for (int a = 0; a < t.GetActionCount(); ++a) {
            HotkeyBinding b;
            // GetBinding returns false past the last entry, which ends the inner loop. Fields a
            // kind does not use show their defaults: key A without modifiers on action 1 gives
            // "1:1:65/0/A/-1/0", with signal -1 and key 0.
            for (int i = 0; t.GetBinding(a, i, b); ++i)
                out.push_back(std::to_string(a) + ":" + std::to_string(b.m_type) + ":" + std::to_string(b.m_code) +
                              "/" + std::to_string(b.m_mod) + "/" + b.m_char + "/" + std::to_string(b.m_sigNum) + "/" +
                              std::to_string(b.m_key));
        }
        return out;
    }
};

} // namespace

TEST_F(HotkeyFileTest, SaveWritesTheCurrentLayoutByteExact)
{
    m_table.AssignKey(0, HotkeyBinding::Keyboard(65, 0, "A"));
    m_table.AssignKey(48, HotkeyBinding::Hardware(17));
    // This leftover line must be gone afterwards: Save replaces the content instead of adding to
    // it.
    Fill(m_hotkeys, {"Stale=1"});
    ASSERT_TRUE(m_table.Save(true, m_hotkeys));
    // The fields depend on the kind. The keyboard record carries character, code and modifiers,
    // the hardware record only its signal number.
    EXPECT_EQ(OnDisk("Hotkeys.txt"),
              "HK_File_Version=3\r\n"
              "HK_Actnum_00=0\r\nHK_Type_00=1\r\nHK_Char_00=A\r\nHK_Code_00=65\r\nHK_Mod_00=0\r\n"
              "HK_Actnum_01=48\r\nHK_Type_01=2\r\nHK_SigNum_01=17\r\n");
}

TEST_F(HotkeyFileTest, RecordsFollowTableAndListOrderWithThreeDigitIndexesFrom100)
{
    m_table.AssignKey(5, HotkeyBinding::Remote(9));
    m_table.AssignKey(0, HotkeyBinding::Keyboard(1, 2, "x"));
    // A refused binding must not use up a record number, so the next one on action 0 becomes
    // record 01.
    m_table.AssignKey(0, HotkeyBinding::FunctionButton(3) /* refused: moving */);
    m_table.AssignKey(0, HotkeyBinding::Hardware(4));
    m_table.AssignKey(0, HotkeyBinding::Remote(5));
    // Action 0 fills records 00 to 02 and action 5 fills 03, although action 5 was assigned first.
    // These hundred therefore run from 04 to 103, and the last has signal 100 + 99 = 199.
    for (int i = 0; i < 100; ++i)
        m_table.AssignKey(60, HotkeyBinding::Hardware(100 + i));
    ASSERT_TRUE(m_table.Save(true, m_hotkeys));
    std::string v;
    const std::vector<std::pair<std::string, std::string>> expect = {
        {"HK_Actnum_00", "0"}, {"HK_Type_00", "1"},  {"HK_Actnum_01", "0"},    {"HK_SigNum_01", "4"},
        {"HK_Actnum_02", "0"}, {"HK_Key_02", "5"},   {"HK_Actnum_03", "5"},    {"HK_Key_03", "9"},
        {"HK_Type_99", "2"},   {"HK_Type_100", "2"}, {"HK_SigNum_103", "199"}, {"HK_Actnum_103", "60"},
    };
    for (const auto& [key, value] : expect) {
        ASSERT_TRUE(m_hotkeys.GetValue(key, v)) << key;
        EXPECT_EQ(v, value) << key;
    }
    // FindKey gives a negative index for an absent key. Record 103 is the last, and numbers from
    // 100 up get no leading zero.
    EXPECT_LT(m_hotkeys.FindKey("HK_Actnum_104"), 0);
    EXPECT_LT(m_hotkeys.FindKey("HK_Type_0100"), 0);
}

TEST_F(HotkeyFileTest, EveryPrintableKeyTextSurvivesTheFile)
{
    Hotkeys reloaded{m_prompt, m_settings};
    reloaded.SetFrame(&m_host);
    // Covers the 95 codes 0x20 to 0x7e, including space and '=', which could upset a "key=value"
    // line. Each code is used once, so no assignment raises a question; an unanswered question
    // counts as No and would fail the assertion.
    for (int c = 0x20; c < 0x7f; ++c)
        ASSERT_TRUE(m_table.AssignKey(48 + c % 50, HotkeyBinding::Keyboard(c, c % 16, std::string(1, char(c)))));
    ASSERT_TRUE(m_table.Save(true, m_hotkeys));
    // Reads the file afresh, so the comparison covers what reached the disk and not what m_hotkeys
    // still holds in memory.
    ParaFile fromDisk;
    ASSERT_TRUE(fromDisk.Open(Path("Hotkeys.txt")));
    ASSERT_TRUE(reloaded.Load(fromDisk, false, {&fromDisk, &m_gui}));
    EXPECT_EQ(Describe(reloaded), Describe(m_table));
    EXPECT_EQ(Describe(reloaded).size(), 95u);
}

// One load: the lines placed in each file, the answers the prompt will give, and the state
// expected afterwards. The answers are used up in order, one per question.
struct LoadCase {
    const char* what;
    std::vector<std::string> hotkeys; // lines of "Hotkeys.txt"
    std::vector<std::string> gui;     // lines of "GuiSettings.txt"
    std::vector<std::string> import;  // lines of an import file; empty: load "Hotkeys.txt"
    bool functionButtonsOnly;
    std::vector<bool> answers;
    bool accepted;
    std::vector<std::string> bindings; // after the load; the table held "2:3:0/0//-1/77" before
    std::size_t questions;
    bool rewritten; // "Hotkeys.txt" written in the current layout
};

TEST_F(HotkeyFileTest, LoaderCases)
{
    // The binding that each row's table starts with. It appears in the expected list when the
    // import is refused or the user answers No.
    const std::string kept = "2:3:0/0//-1/77";
    // In the first row record 02 is absent, so record 03 is never read. In the second, a missing
    // or non-numeric field or action 200 costs just that record, while the unknown type 9 is kept
    // without any key data. One record of the second layout can give several bindings, as action 1
    // shows. Full loads of older layouts rewrite the file; the load restricted to function buttons
    // does not. With KeepExisting, key 77 already belongs to action 2, hence the one question.
    const std::vector<LoadCase> cases = {
        {"a gap ends the list",
         {"HK_File_Version=3", "HK_Actnum_00=1", "HK_Type_00=3", "HK_Key_00=5", "HK_Actnum_01=2", "HK_Type_01=2",
          "HK_SigNum_01=6", "HK_Actnum_03=3", "HK_Type_03=3", "HK_Key_03=8"},
         {},
         {},
         false,
         {},
         true,
         {"1:3:0/0//-1/5", "2:2:0/0//6/0"},
         0,
         false},
        {"a missing key skips one record",
         {"HK_File_Version=3", "HK_Actnum_00=1", "HK_Type_00=1",     "HK_Char_00=q",  "HK_Code_00=81",
          "HK_Actnum_01=4",    "HK_Type_01=1",   "HK_Char_01=w",     "HK_Code_01=87", "HK_Mod_01=2",
          "HK_Actnum_02=5",    "HK_Code_02=1",   "HK_Actnum_03=6",   "HK_Type_03=x",  "HK_Actnum_04=zz",
          "HK_Type_04=3",      "HK_Key_04=1",    "HK_Actnum_05=200", "HK_Type_05=3",  "HK_Key_05=2",
          "HK_Actnum_06=7",    "HK_Type_06=9"},
         {},
         {},
         false,
         {},
         true,
         {"4:1:87/2/w/-1/0", "7:9:0/0//-1/0"},
         0,
         false},
        {"function buttons only from the current layout",
         {"HK_File_Version=3", "HK_Actnum_00=1", "HK_Type_00=3", "HK_Key_00=5", "HK_Actnum_01=50", "HK_Type_01=4",
          "HK_Key_01=2"},
         {},
         {},
         true,
         {},
         true,
         {"50:4:0/0//-1/2"},
         0,
         false},
        {"function button on a moving action is dropped",
         {"HK_File_Version=3", "HK_Actnum_00=0", "HK_Type_00=4", "HK_Key_00=1", "HK_Actnum_01=49", "HK_Type_01=4",
          "HK_Key_01=2"},
         {},
         {},
         false,
         {},
         true,
         {"49:4:0/0//-1/2"},
         0,
         false},
        {"oldest layout from the GUI settings",
         {},
         {"Hotkey_IsHard_03=1", "HotHkey_Code_03=40", "Hotkey_IsHard_04=0", "Hotkey_Code_04=70", "Hotkey_Mask_04=4",
          "Hotkey_Char_04=F", "Hotkey_IsHard_05=0", "Hotkey_Code_05=71", "Hotkey_Char_05=G", "Hotkey_IsHard_119=1",
          "HotHkey_Code_119=41"},
         {},
         false,
         {},
         true,
         {"3:2:0/0//40/0", "4:1:70/4/F/-1/0"},
         0,
         true},
        {"second layout marked by ExtraFile",
         {"ExtraFile=1", "HK_SignalType_01=30", "Hotkey_Code_01=65", "Hotkey_Mask_01=0", "Hotkey_Char_01=A",
          "HotHkey_Code_01=12", "HotRkey_Code_01=13", "HotFunctionKey_01=3", "HK_SignalType_48=18", "Hotkey_Code_48=0",
          "Hotkey_Mask_48=0", "Hotkey_Char_48=", "HotFunctionKey_48=1", "HK_SignalType_50=16", "HotFunctionKey_50=2"},
         {"Hotkey_IsHard_03=1", "HotHkey_Code_03=40"},
         {},
         false,
         {},
         true,
         {"1:1:65/0/A/-1/0", "1:2:0/0//12/0", "1:3:0/0//-1/13", "50:4:0/0//-1/2"},
         0,
         true},
        {"function buttons only from the second layout keep the button of a mixed entry",
         {"ExtraFile=1", "HK_SignalType_48=22", "Hotkey_Code_48=65", "Hotkey_Mask_48=0", "Hotkey_Char_48=A",
          "HotHkey_Code_48=12", "HotFunctionKey_48=1"},
         {},
         {},
         true,
         {},
         true,
         {"48:4:0/0//-1/1"},
         0,
         false},
        {"import keeping the existing bindings asks before re-assigning",
         {},
         {},
         {"HK_File_Version=3", "KeepExisting=1", "HK_Actnum_00=3", "HK_Type_00=3", "HK_Key_00=77", "HK_Actnum_01=4",
          "HK_Type_01=3", "HK_Key_01=78"},
         false,
         {true},
         true,
         {"3:3:0/0//-1/77", "4:3:0/0//-1/78"},
         1,
         true},
        {"import keeping the existing bindings, answer No",
         {},
         {},
         {"HK_File_Version=3", "KeepExisting=1", "HK_Actnum_00=3", "HK_Type_00=3", "HK_Key_00=77"},
         false,
         {false},
         true,
         {kept},
         1,
         true},
        {"import replacing the bindings",
         {},
         {},
         {"HK_File_Version=3", "HK_Actnum_00=3", "HK_Type_00=3", "HK_Key_00=77"},
         false,
         {},
         true,
         {"3:3:0/0//-1/77"},
         0,
         false},
        {"version 0 is refused with a message",
         {},
         {},
         {"HK_File_Version=0", "HK_Actnum_00=3", "HK_Type_00=3", "HK_Key_00=1"},
         false,
         {},
         false,
         {kept},
         0,
         false},
        {"an unknown version is refused silently",
         {},
         {},
         {"HK_File_Version=4", "HK_Actnum_00=3", "HK_Type_00=3", "HK_Key_00=1"},
         false,
         {},
         false,
         {kept},
         0,
         false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs the fixture's setup again for each row, so that lines from one row do not feed the
        // next.
        SetUp();
        Hotkeys table{m_prompt, m_settings};
        table.SetFrame(&m_host);
        table.AssignKey(2, HotkeyBinding::Remote(77));
        Fill(m_hotkeys, c.hotkeys);
        Fill(m_gui, c.gui);
        Fill(m_import, c.import);
        // Clears answers, questions and notices of the previous row. The table refers to this same
        // object, so assigning into it is enough.
        m_prompt = ScriptedPrompt{};
        m_prompt.answers.assign(c.answers.begin(), c.answers.end());
        ParaFile& source = c.import.empty() ? m_hotkeys : m_import;
        EXPECT_EQ(table.Load(source, c.functionButtonsOnly, Files()), c.accepted);
        EXPECT_EQ(Describe(table), c.bindings);
        EXPECT_EQ(m_prompt.questions.size(), c.questions);
        // The expected notice hangs on the row's title: renaming the "version 0" row changes what
        // is checked here.
        EXPECT_EQ(m_prompt.notices.size(), std::string(c.what).starts_with("version 0") ? 1u : 0u);
        const std::string disk = OnDisk("Hotkeys.txt");
        // The CR LF is what proves a rewrite, because a prepared file in the current layout starts
        // with the same text but ends the line with LF.
        EXPECT_EQ(disk.starts_with("HK_File_Version=3\r\n"), c.rewritten) << disk;
        if (c.rewritten) {
            // A rewritten file must also load back to the same bindings, so the conversion loses
            // nothing.
            ParaFile back;
            ASSERT_TRUE(back.Open(Path("Hotkeys.txt")));
            Hotkeys again{m_prompt, m_settings};
            again.SetFrame(&m_host);
            again.Load(back, false, {&back, &m_gui});
            EXPECT_EQ(Describe(again), Describe(table));
        }
    }
}
