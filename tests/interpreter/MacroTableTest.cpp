/*
 * Checks how macro rows map to file names and descriptions, and how a macro file is saved. A
 * description comes from a label on the first line of the macro's file if there is one, and
 * otherwise from the built-in text, and both pass through translation. The tests build this up
 * from the bare parsing of one line to real files in a temporary folder.
 */
#include "interpreter/MacroTable.h"
#include "parameters/ParameterTestSupport.h"
#include "support/TempFolder.h"
#include "tools/TestCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class MacroTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Create("macros")); }
    void Write(const std::string& name, const std::string& bytes)
    {
        paramtest::WriteBytes(m_folder.Path() + "/" + name, bytes);
    }
    const std::string& Folder() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
};

TEST_F(MacroTableTest, RowsNameTheirFilesAndDescriptions)
{
    struct Row {
        int row;
        const char* name;
        const char* description;
    };
    // Samples on both sides of the points where the naming changes. User macros start at row 36,
    // so a row's macro number is the row less 35: row 45 is User10.
    const Row rows[] = {{0, "M3", "Spindle start CW"},
                        {3, "M6", "Automatic tool change"},
                        {17, "M66", "Manual tool change"},
                        {20, "G79", "Length measurement"},
                        {29, "G89", "Canned cycle #9"},
                        {30, "Startup", "Machine/Software startup"},
                        {35, "PrgResume", "NC-Program resume/continue"},
                        {36, "User01", "User defined macro #1"},
                        {45, "User10", "User defined macro #10"},
                        {55, "User20", "User defined macro #20"}};
    for (const Row& r : rows) {
        EXPECT_EQ(MacroTable::Name(r.row), r.name) << r.row;
        EXPECT_EQ(MacroTable::BuiltInDescription(r.row), r.description) << r.row;
        // The folder is empty in this test, so the lookup ends at the built-in text.
        EXPECT_EQ(MacroTable::Description(Folder(), r.row), r.description) << r.row;
    }
    EXPECT_EQ(MacroTable::PathOf("/m", 3), "/m/M6.txt");
}

TEST_F(MacroTableTest, LabelIsTakenFromTheFirstLine)
{
    struct Row {
        const char* line;
        const char* label;
    };
    // Text before the mark is skipped and the first mark counts. Quotes go only when they enclose
    // the whole label, so "a" b keeps them; a lone quote leaves nothing. The mark is
    // case-sensitive.
    const Row rows[] = {{"(#LABEL Change tool)", "Change tool)"},
                        {"; #LABEL   Change tool  ", "Change tool"},
                        {"#LABEL \"Quoted text\"", "Quoted text"},
                        {"#LABEL \"", ""},
                        {"#LABEL \"\"", ""},
                        {"#LABEL \"a\" b", "\"a\" b"},
                        {"#LABEL", ""},
                        {"#label lower case", ""},
                        {"G0 X0", ""},
                        {"#LABEL one #LABEL two", "one #LABEL two"}};
    for (const Row& r : rows)
        EXPECT_EQ(MacroTable::LabelOfLine(r.line), r.label) << r.line;
}

TEST_F(MacroTableTest, DescriptionsComeFromTheFilesWhenTheyCarryALabel)
{
    Write("M6.txt", "#LABEL Changer with 8 places\r\nG0 Z0\r\n");
    Write("M3.txt", "G0 X0\n#LABEL not on the first line\n");
    // The byte order mark in front must not hide the label.
    Write("User03.txt", "\xEF\xBB\xBF#LABEL \"Park\"\n");
    // A lone E4 byte is not valid UTF-8, so the line is read as 8-bit text and converted. The
    // title is then the same as that of User05, which is already UTF-8.
    Write("User04.txt", "#LABEL Fr\xE4se\n"); // 8-bit text
    Write("User05.txt", "#LABEL Fr\xC3\xA4se\n");
    EXPECT_EQ(MacroTable::Description(Folder(), 3), "Changer with 8 places");
    EXPECT_EQ(MacroTable::Description(Folder(), 0), "Spindle start CW");
    // This index counts user macros from 0: 2 means User03, and 5 the sixth.
    EXPECT_EQ(MacroTable::UserMacroTitle(Folder(), 2), "Park");
    EXPECT_EQ(MacroTable::UserMacroTitle(Folder(), 3), "Fr\xC3\xA4se");
    EXPECT_EQ(MacroTable::UserMacroTitle(Folder(), 4), "Fr\xC3\xA4se");
    EXPECT_EQ(MacroTable::UserMacroTitle(Folder(), 5), "User defined macro #6");
    EXPECT_TRUE(MacroTable::UserMacroExists(Folder(), 2));
    EXPECT_FALSE(MacroTable::UserMacroExists(Folder(), 5));
    EXPECT_FALSE(MacroTable::UserMacroExists(Folder() + "/missing", 2));
}

TEST_F(MacroTableTest, DescriptionsAndLabelsAreTranslated)
{
    TestCatalog catalog(
        {{"Spindle stop", "Spindel aus"}, {"User defined macro #%d", "Makro %d"}, {"Homing", "Referenzfahrt"}});
    // A label from a file is looked up in the catalog too, not only the built-in texts.
    Write("M3.txt", "#LABEL Homing\n");
    EXPECT_EQ(MacroTable::Description(Folder(), 2), "Spindel aus");
    EXPECT_EQ(MacroTable::Description(Folder(), 0), "Referenzfahrt");
    // Row 40 is user macro 40 - 35 = 5; the number is put into the translated pattern.
    EXPECT_EQ(MacroTable::Description(Folder(), 40), "Makro 5");
}

TEST_F(MacroTableTest, SaveReplacesTheFileWholeOrNotAtAll)
{
    const std::string path = MacroTable::PathOf(Folder(), 36);
    ASSERT_TRUE(MacroTable::Save(path, "#LABEL Park\nG0 Z50\n"));
    EXPECT_EQ(paramtest::ReadBytes(path), "#LABEL Park\nG0 Z50\n");
    ASSERT_TRUE(MacroTable::Save(path, "G0 Z10\n"));
    EXPECT_EQ(paramtest::ReadBytes(path), "G0 Z10\n");
    // The new text has no label, so the title goes back to the built-in one.
    EXPECT_EQ(MacroTable::UserMacroTitle(Folder(), 0), "User defined macro #1");

    const std::string missing = Folder() + "/gone/M6.txt";
    EXPECT_FALSE(MacroTable::Save(missing, "G0\n"));
    EXPECT_FALSE(std::filesystem::exists(missing));
    // Two successful saves and a failed one leave a single entry, User01.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1) << "no temporary file left";
}

} // namespace
