/*
 * Checks the tool table from two sides: as a list in memory, kept sorted by tool number and place,
 * and as records in ToolTable.txt. The round trips save through one ParaFile and load through a
 * second one, so the values they compare have really been on the disk. Other tests start from file
 * content built by hand, to pin down how a load treats surplus records, repeated keys and older
 * texts. The last test edits one table while a reader thread looks at it.
 */
#include "parameters/ToolTable.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "support/ReadersAtWork.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Fields other than the key and the name keep the defaults of ToolRecord, so a test that depends
// on another field has to set it itself.
ToolRecord Tool(int t, int p, const std::string& name = "")
{
    ToolRecord r;
    r.numT = t;
    r.numP = p;
    r.name = name;
    return r;
}

// The pairs come in the table's own order, so one comparison checks content, count and sorting
// together.
std::vector<std::pair<int, int>> Keys(const ToolTable& table)
{
    std::vector<std::pair<int, int>> keys;
    for (const ToolRecord& r : table.GetTools())
        keys.emplace_back(r.numT, r.numP);
    return keys;
}

using KeyList = std::vector<std::pair<int, int>>;

TEST(ToolTableTest, StaysSortedByNumberAndPlace)
{
    ToolTable t;
    // Added out of order: T3 P2 comes first and must end up last.
    t.AddTool(Tool(3, 2, "a"));
    t.AddTool(Tool(1, 0));
    t.AddTool(Tool(3, 1, "b"));
    EXPECT_EQ(Keys(t), (KeyList{{1, 0}, {3, 1}, {3, 2}}));

    // The number of keys stays at three here, so only the name read back below can tell a
    // replacement from an ignored call.
    t.AddTool(Tool(3, 1, "c"));
    EXPECT_EQ(Keys(t), (KeyList{{1, 0}, {3, 1}, {3, 2}}));
    ToolRecord r;
    ASSERT_TRUE(t.GetTool(r, 3, 1));
    EXPECT_EQ(r.name, "c") << "same number and place replaces";

    // Place -1 matches any place of T3, so the record at {3, 1} gives way to the new one, which
    // keeps -1 as its own place. Taken as an ordinary key, it would have made a fourth entry.
    t.AddTool(Tool(3, -1, "any"));
    EXPECT_EQ(Keys(t), (KeyList{{1, 0}, {3, -1}, {3, 2}})) << "place -1 overwrites the first match";
    // These two go in at the very front and the very end of the list.
    t.AddTool(Tool(0, 0));
    t.AddTool(Tool(7, 0));
    EXPECT_EQ(Keys(t), (KeyList{{0, 0}, {1, 0}, {3, -1}, {3, 2}, {7, 0}}));
}

TEST(ToolTableTest, Lookups)
{
    ToolTable t;
    t.AddTool(Tool(1, 0, "one"));
    t.AddTool(Tool(3, 1, "three/1"));
    t.AddTool(Tool(3, 2, "three/2"));

    // Two records have number 3, at indexes 1 and 2. Place -1 gives the lower one, while an exact
    // place picks its own.
    EXPECT_EQ(t.FindToolIndex(3, -1), 1);
    EXPECT_EQ(t.FindToolIndex(3, 2), 2);
    EXPECT_EQ(t.FindToolIndex(4, -1), -1);
    // Tool 0 has no index unless a record for it was added, although GetTool below succeeds for
    // it.
    EXPECT_EQ(t.FindToolIndex(0, -1), -1);

    ToolRecord r;
    // A failed lookup still writes to the record: it comes back with the number and place that
    // were asked for.
    EXPECT_FALSE(t.GetTool(r, 5, 1));
    EXPECT_EQ(r.numT, 5);
    EXPECT_EQ(r.numP, 1);
    EXPECT_TRUE(t.GetTool(r, 0, 3));
    EXPECT_EQ(r.numT, 0) << "tool 0 is the default record";

    // The same record is overwritten at each step, so a name has to be copied out before the next
    // call.
    ASSERT_TRUE(t.GetFirst(r));
    std::vector<std::string> names{r.name};
    while (t.GetNext(r))
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "three/1", "three/2"}));

    // With place -1 only the first match goes: {3, 1} is removed and {3, 2} stays.
    t.RemoveTool(3, -1);
    EXPECT_EQ(Keys(t), (KeyList{{1, 0}, {3, 2}}));
    // Removing a key that is not there changes nothing.
    t.RemoveTool(9, 0);
    EXPECT_EQ(t.GetCount(), 2);
    t.Clear();
    EXPECT_FALSE(t.GetFirst(r));
}

TEST(ToolTableTest, FreeToolNumber)
{
    // The expected value is the smallest number from 1 up that no record uses. With 1, 2 and 4
    // taken it is 3; with only 2 taken it is 1. T1 at two places counts once, an empty table gives
    // 1, and in the last row -2 and 0 play no part, so 2 is the first gap after 1.
    const std::pair<KeyList, int> cases[] = {
        {{{1, 0}, {2, 0}, {4, 0}}, 3},  {{{2, 0}}, 1}, {{{1, 0}, {1, 1}, {2, 0}}, 3}, {{}, 1},
        {{{-2, 0}, {0, 0}, {1, 0}}, 2},
    };
    for (const auto& [tools, expected] : cases) {
        // A fresh table for each row, since tools left from the row before would fill the gaps.
        ToolTable t;
        for (const auto& [n, p] : tools)
            t.AddTool(Tool(n, p));
        EXPECT_EQ(t.GetFreeToolNumber(), expected);
    }
}

TEST(ToolTableTest, JobFlags)
{
    ToolTable t;
    t.AddTool(Tool(2, 0));
    t.AddTool(Tool(2, 1));
    // Three different answers before any flag is set: tool 0 is not enabled, an unknown tool is,
    // and a tool in the table is not until someone enables it.
    EXPECT_FALSE(t.IsToolEnabled(0));
    EXPECT_TRUE(t.IsToolEnabled(9)) << "a tool not in the table may be used";
    EXPECT_FALSE(t.IsToolEnabled(2));
    t.SetToolEnabled(2, true);
    EXPECT_TRUE(t.IsToolEnabled(2));
    t.SetOverrideS(2, true);
    // T9 is not in the table. The call must neither add it nor touch T2, as the two checks of the
    // F override show.
    t.SetOverrideF(9, true);
    EXPECT_TRUE(t.GetOverrideS(2));
    EXPECT_FALSE(t.GetOverrideF(2));
    EXPECT_FALSE(t.GetOverrideF(9));
    t.SetToolUsed(2);
    EXPECT_TRUE(t.IsToolUsed(2));
    EXPECT_FALSE(t.IsToolUsed(9));
    // T2 was enabled by number alone, so its second place is read by its full key to see which
    // record took the flag.
    ToolRecord second;
    ASSERT_TRUE(t.GetTool(second, 2, 1));
    EXPECT_FALSE(second.enabled) << "flags go to the first place of the number";

    // The S override is cleared along with the enabled and used flags, although, unlike those two,
    // it is also stored in the file.
    t.ClearJobFlags();
    EXPECT_FALSE(t.IsToolEnabled(2));
    EXPECT_FALSE(t.GetOverrideS(2));
    EXPECT_FALSE(t.IsToolUsed(2));
}

TEST(ToolTableTest, RecordStatics)
{
    // Code 0 points along +Z, and 1 to 4 along +X, -X, +Y and -Y. Code 7 has no direction and
    // gives the zero vector, so a caller can't count on a unit vector.
    const std::pair<int, XyzVector> orient[] = {
        {0, {0, 0, 1}}, {1, {1, 0, 0}}, {2, {-1, 0, 0}}, {3, {0, 1, 0}}, {4, {0, -1, 0}}, {7, {0, 0, 0}},
    };
    for (const auto& [code, v] : orient)
        EXPECT_EQ(ToolRecord::GetOrientationVector(code), v) << code;
    for (int type : {0, 5, 7, 9, 11})
        EXPECT_TRUE(ToolRecord::IsSpecialType(type));
    for (int type : {1, 6, 12})
        EXPECT_FALSE(ToolRecord::IsSpecialType(type));
    EXPECT_EQ(ToolTable::GetFieldLabel(1, 4), "Current");
    EXPECT_EQ(ToolTable::GetFieldShortLabel(2, 2), "P.st.");
    // An empty text is a valid answer, both for a field without a unit and for the label asked for
    // at (3, 0).
    EXPECT_EQ(ToolTable::GetFieldUnit(2, 7), "");
    EXPECT_EQ(ToolTable::GetFieldUnit(0, 4), "/min");
    EXPECT_EQ(ToolTable::GetFieldLabel(3, 0), "");
    EXPECT_EQ(ToolTable::GetToolClass(5), 1);
    EXPECT_EQ(ToolTable::GetToolClass(6), 2);
    EXPECT_EQ(ToolTable::GetToolClass(0), 0);
}

// Adds a trip through the disk to the folder fixture, for tests that compare a whole table before
// and after.
class ToolTableFileTest : public paramtest::ParameterFolderTest {
protected:
    // Saves the table to the tool file and loads it back from the disk.
    ToolTable SaveAndReload(const ToolTable& table)
    {
        ParaFile file(ParaFile::WholeFile);
        // The result is not checked, because there may be no tool file yet before the first save.
        file.Load("ToolTable.txt");
        EXPECT_TRUE(table.Save(file));
        // A second ParaFile is used because the first still holds the saved values in memory and
        // would hide a failed write.
        ParaFile reread(ParaFile::WholeFile);
        EXPECT_TRUE(reread.Load("ToolTable.txt"));
        ToolTable loaded;
        loaded.Load(reread);
        return loaded;
    }
};

TEST_F(ToolTableFileTest, SaveAndLoadRoundTrip)
{
    ToolTable t;
    ToolRecord a = Tool(5, 2, "Flat end mill 6mm");
    a.type = 5;
    a.dia1 = 6;
    a.len1 = 42.125;
    a.defaultS = 18000;
    a.defaultF = 1200;
    a.material = "HSS";
    a.colour = 0xFF8800;
    a.offset = XyzVector(0.5, -0.25, 12);
    a.altZaxis = 2;
    // Only the code is set here. The vector checked after loading, (-1, 0, 0), has to be worked
    // out from this 2.
    a.toolOrient = 2;
    a.overrideS = true;
    a.SW_fz = 0.04;
    a.enabled = true; // job flags are not stored
    a.used = true;
    t.AddTool(a);
    t.AddTool(Tool(1, 0, "drill"));

    ParaFile file(ParaFile::WholeFile);
    file.Load("ToolTable.txt");
    ASSERT_TRUE(t.Save(file));
    std::string value;
    // Records are numbered in sorted order, not in the order they were added: T1 P0 gets index 00,
    // so T5 P2 is found under 01. Its integer type is written as a decimal number, while the count
    // is a plain integer.
    ASSERT_TRUE(file.GetValue("type_01", value));
    EXPECT_EQ(value, "5.0");
    ASSERT_TRUE(file.GetValue("numTools", value));
    EXPECT_EQ(value, "2");
    // Save has also written the file, so no change is left pending in it.
    EXPECT_FALSE(file.IsModified());

    ParaFile reread(ParaFile::WholeFile);
    ASSERT_TRUE(reread.Load("ToolTable.txt"));
    ToolTable loaded;
    loaded.AddTool(Tool(99, 0)); // replaced by the file's records
    loaded.Load(reread);
    EXPECT_EQ(Keys(loaded), (KeyList{{1, 0}, {5, 2}}));
    ToolRecord r;
    ASSERT_TRUE(loaded.GetTool(r, 5, 2));
    EXPECT_EQ(r.name, a.name);
    EXPECT_EQ(r.material, "HSS");
    EXPECT_EQ(r.type, 5);
    EXPECT_EQ(r.dia1, 6);
    EXPECT_EQ(r.len1, 42.125);
    EXPECT_EQ(r.defaultS, 18000);
    EXPECT_EQ(r.colour, 0xFF8800);
    EXPECT_EQ(r.offset, a.offset);
    EXPECT_EQ(r.altZaxis, 2);
    EXPECT_EQ(r.orientation, XyzVector(-1, 0, 0));
    EXPECT_TRUE(r.overrideS);
    EXPECT_FALSE(r.overrideF);
    EXPECT_FALSE(r.enabled);
    EXPECT_FALSE(r.used);
    EXPECT_EQ(r.SW_fz, 0.04);
}

// Every stored value gets its own distinct content, so a key saved from one
// field and loaded into another, or one left out on either side, shows.
TEST_F(ToolTableFileTest, EveryStoredValueRoundTripsUnderItsKeyInFileOrder)
{
    ToolRecord a = Tool(7, 3, "name");
    a.type = 4;
    // The values run from 1.25 for dia1 in steps of 1 to 17.25 for SW_zw. Quarters are exact in
    // binary, so they can be compared with EXPECT_EQ.
    double next = 1.25;
    for (double* v : {&a.dia1, &a.dia2, &a.len1, &a.len2, &a.defaultS, &a.defaultF, &a.pressure, &a.maxRpm, &a.maxLife,
                      &a.useTime, &a.SW_ab, &a.SW_ae, &a.SW_zp, &a.SW_zf, &a.SW_fm, &a.SW_fz, &a.SW_zw})
        *v = next++;
    a.material = "material";
    // The two overrides get opposite values, so that swapped keys would show.
    a.overrideS = false;
    a.overrideF = true;
    a.colour = 0x123456;
    a.offset = XyzVector(-1.5, 2.5, -3.5);
    a.altZaxis = 1;
    a.altSpindle = 2;
    a.toolOrient = 3;
    ToolTable t;
    t.AddTool(a);
    ParaFile file(ParaFile::WholeFile);
    file.Load("ToolTable.txt");
    ASSERT_TRUE(t.Save(file));

    std::vector<std::string> keys;
    // The keys are taken from the raw bytes, because the order of the lines is checked too and not
    // just what can be looked up.
    std::istringstream lines(paramtest::ReadBytes(Path("ToolTable.txt")));
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            keys.push_back(line.substr(0, eq));
    // The single record has index 00 throughout, and the two keys without an index follow the
    // records. A new stored field needs an entry here and in both lists of numeric fields.
    const std::vector<std::string> expected = {
        "numT_00",     "numP_00",       "type_00",       "dia1_00",   "dia2_00",    "len1_00",    "len2_00",
        "defaultS_00", "defaultF_00",   "pressure_00",   "maxRpm_00", "maxLife_00", "useTime_00", "name_00",
        "material_00", "overrideS_00",  "overrideF_00",  "colour_00", "offsetX_00", "offsetY_00", "offsetZ_00",
        "altZaxis_00", "altSpindle_00", "toolOrient_00", "SW_ab_00",  "SW_ae_00",   "SW_zp_00",   "SW_zf_00",
        "SW_fm_00",    "SW_fz_00",      "SW_zw_00",      "numTools",  "rawTexts"};
    EXPECT_EQ(keys, expected);

    ParaFile reread(ParaFile::WholeFile);
    ASSERT_TRUE(reread.Load("ToolTable.txt"));
    ToolTable loaded;
    loaded.Load(reread);
    ToolRecord r;
    ASSERT_TRUE(loaded.GetTool(r, 7, 3));
    EXPECT_EQ(r.type, 4);
    // Counting starts again at the same value, so this list must name the fields in exactly the
    // order used for filling them.
    next = 1.25;
    for (double ToolRecord::*v :
         {&ToolRecord::dia1, &ToolRecord::dia2, &ToolRecord::len1, &ToolRecord::len2, &ToolRecord::defaultS,
          &ToolRecord::defaultF, &ToolRecord::pressure, &ToolRecord::maxRpm, &ToolRecord::maxLife, &ToolRecord::useTime,
          &ToolRecord::SW_ab, &ToolRecord::SW_ae, &ToolRecord::SW_zp, &ToolRecord::SW_zf, &ToolRecord::SW_fm,
          &ToolRecord::SW_fz, &ToolRecord::SW_zw})
        EXPECT_EQ(r.*v, next++);
    EXPECT_EQ(r.name, "name");
    EXPECT_EQ(r.material, "material");
    EXPECT_FALSE(r.overrideS);
    EXPECT_TRUE(r.overrideF);
    EXPECT_EQ(r.colour, 0x123456);
    EXPECT_EQ(r.offset, a.offset);
    EXPECT_EQ(r.altZaxis, 1);
    EXPECT_EQ(r.altSpindle, 2);
    EXPECT_EQ(r.toolOrient, 3);
    EXPECT_EQ(r.orientation, ToolRecord::GetOrientationVector(3));
}

// Names and materials are stored raw: backslashes stay as typed, and a line
// break, which would split the file line, becomes a blank when the text is set.
TEST_F(ToolTableFileTest, NamesAndMaterialsAreStoredRawOnOneLine)
{
    // In the rows with doubled backslashes the text holds a real backslash followed by a letter,
    // and it must not change. Only real CR and LF characters are replaced, one blank for each, so
    // "\r\n" leaves two blanks. One literal is split before its 6 because the hex escape would
    // otherwise swallow that digit.
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"D:\\new\\tab", "D:\\new\\tab"},
        {"\\n", "\\n"},
        {"a\\\\nb", "a\\\\nb"},
        {"C:\\Program Files\\nc\\", "C:\\Program Files\\nc\\"},
        {"  blanks kept  ", "  blanks kept  "},
        {"a=b", "a=b"},
        {"Fr\xC3\xA4ser \xC3\x98"
         "6",
         "Fr\xC3\xA4ser \xC3\x98"
         "6"},
        {"", ""},
        {"two\nlines", "two lines"},
        {"carriage\rreturn", "carriage return"},
        {"mixed\r\nbreaks", "mixed  breaks"},
        {"\n", " "},
    };
    ToolTable t;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Numbers start at 1, since GetTool succeeds for tool 0 even without a record. As they
        // rise with i, case i is also stored under file index i.
        ToolRecord r = Tool(static_cast<int>(i) + 1, 0, cases[i].given);
        // The suffix makes the material differ from the name and puts a final backslash, blank or
        // line break in the middle of a text.
        r.material = std::string(cases[i].given) + "|m";
        t.AddTool(r);
        ASSERT_TRUE(t.GetTool(r, static_cast<int>(i) + 1, 0));
        EXPECT_EQ(r.name, cases[i].stored) << "when set";
    }
    const ToolTable loaded = SaveAndReload(t);

    const std::string bytes = paramtest::ReadBytes(Path("ToolTable.txt"));
    ParaFile file(ParaFile::WholeFile);
    ASSERT_TRUE(file.Load("ToolTable.txt"));
    size_t lines = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The comparison adds 1 for each LF and 0 for other bytes.
        lines += bytes[i] == '\n';
        // A CR without an LF behind it would have come from one of the texts.
        if (bytes[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "every CR ends a line";
        }
    }
    EXPECT_EQ(lines, file.GetLineCount());
    ASSERT_EQ(loaded.GetCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string stored = cases[i].stored;
        std::string line;
        ASSERT_TRUE(file.GetValue(Parameters::MakeIndexedKey("name", static_cast<int>(i)), line));
        // This looks at the value in the file itself, so an escape added on saving and undone on
        // loading would still be caught.
        EXPECT_EQ(line, stored) << "written raw";
        ToolRecord r;
        ASSERT_TRUE(loaded.GetTool(r, static_cast<int>(i) + 1, 0));
        EXPECT_EQ(r.name, stored);
        EXPECT_EQ(r.material, stored + "|m");
    }
}

// Earlier builds wrote a line break in a name as the two characters \n. Their
// files are read with that escape; the next save stores the text raw.
TEST_F(ToolTableFileTest, FilesOfEarlierBuildsAreReadWithTheirEscapeOnce)
{
    // There is no rawTexts key here, which is what sets such a file apart from one saved now. The
    // name holds a backslash and an n as two characters.
    paramtest::WriteBytes(Path("ToolTable.txt"), "numT_00=4.0\r\nnumP_00=0.0\r\nname_00=two\\nlines\r\n"
                                                 "material_00=C:\\tools\r\nnumTools=1\r\n");
    ParaFile file(ParaFile::WholeFile);
    ASSERT_TRUE(file.Load("ToolTable.txt"));
    ToolTable t;
    t.Load(file);
    ToolRecord r;
    ASSERT_TRUE(t.GetTool(r, 4, 0));
    // The escape turns into a line break, and that in turn becomes a blank, as for a text set by
    // hand.
    EXPECT_EQ(r.name, "two lines");
    // Only \n is decoded: the \t in this path stays a backslash and a t.
    EXPECT_EQ(r.material, "C:\\tools");

    // The added text contains a backslash and an n again. Decoding it once more after the save
    // would break the name apart.
    r.name += " \\new";
    t.AddTool(r);
    ASSERT_TRUE(t.Save(file));
    const std::string bytes = paramtest::ReadBytes(Path("ToolTable.txt"));
    EXPECT_NE(bytes.find("\r\nname_00=two lines \\new\r\n"), std::string::npos);
    // This mark tells later loads to take the texts as they stand.
    EXPECT_NE(bytes.find("\r\nrawTexts=1\r\n"), std::string::npos);

    ParaFile reread(ParaFile::WholeFile);
    ASSERT_TRUE(reread.Load("ToolTable.txt"));
    t.Load(reread);
    ASSERT_TRUE(t.GetTool(r, 4, 0));
    EXPECT_EQ(r.name, "two lines \\new");
    EXPECT_EQ(r.material, "C:\\tools");
}

// Every numeric field keeps its value through the file, however large or small.
TEST_F(ToolTableFileTest, NumbersOfAnySizeSurviveSaveAndLoad)
{
    // Several values lie outside the 32-bit integer range, and 1e300 and 1e-300 need an exponent
    // or very many digits. The sum 0.1 + 0.2 is not quite 0.3, so it comes back equal only if
    // enough digits are written.
    const struct {
        double ToolRecord::*field;
        double value;
    } cases[] = {
        {&ToolRecord::dia1, 5e9},          {&ToolRecord::dia2, -5e9},           {&ToolRecord::len1, 1e10},
        {&ToolRecord::len2, -1e10},        {&ToolRecord::defaultS, 1e300},      {&ToolRecord::defaultF, -1e-300},
        {&ToolRecord::pressure, -1e12},    {&ToolRecord::maxRpm, 4294967295.0}, {&ToolRecord::maxLife, 2.0 / 3.0},
        {&ToolRecord::useTime, 0.1 + 0.2}, {&ToolRecord::SW_ab, 1e-300},        {&ToolRecord::SW_zw, 12.5},
    };
    ToolRecord a = Tool(3, 1, "big");
    for (const auto& c : cases)
        a.*c.field = c.value;
    a.offset = XyzVector(5e9, -1e-300, 1e10);
    ToolTable t;
    t.AddTool(a);
    const ToolTable loaded = SaveAndReload(t);
    ToolRecord r;
    ASSERT_TRUE(loaded.GetTool(r, 3, 1));
    for (const auto& c : cases)
        EXPECT_EQ(r.*c.field, c.value);
    EXPECT_EQ(r.offset, a.offset);
}

TEST_F(ToolTableFileTest, LoadTakesOnlyNumToolsRecordsAndMergesDuplicates)
{
    ParaFile file(ParaFile::WholeFile);
    file.Load("ToolTable.txt");
    // Five records are laid down, but numTools below admits two. Records 0 and 1 are both T4 P0,
    // and 2 to 4 would be T12 to T14.
    for (int i = 0; i < 5; ++i) {
        Parameters::SetIndexedDouble(file, "numT", i, i < 2 ? 4 : i + 10);
        Parameters::SetIndexedDouble(file, "numP", i, 0);
        Parameters::SetIndexedString(file, "name", i, "t" + std::to_string(i));
    }
    Parameters::SetInt(file, "numTools", 2);
    ToolTable t;
    t.Load(file);
    ASSERT_EQ(t.GetCount(), 1) << "two records of T4 P0 merge";
    ToolRecord r;
    ASSERT_TRUE(t.GetTool(r, 4, 0));
    EXPECT_EQ(r.name, "t1") << "the later record wins";
}

// The interpreter reads the table while the GUI replaces it.
TEST(ToolTableConcurrencyTest, ReadersSeeWholeTablesWhileTheGuiEdits)
{
    ToolTable t;
    // The edits below add and remove only numbers from 100 up, so T1 to T20 stay in the table
    // throughout.
    for (int n = 1; n <= 20; ++n)
        t.AddTool(Tool(n, 0, "tool" + std::to_string(n)));
    // Atomic, because the reader counts on its own thread.
    std::atomic<int> bad{0};
    ReadersAtWork reader(1, [&](int) {
        ToolRecord r;
        if (t.GetTool(r, 10, -1) && r.name != "tool10")
            ++bad;
        // The check runs on one list fetched in a single call. Neighbours must be strictly
        // ascending, so a doubled key counts as bad as well.
        const std::vector<ToolRecord> all = t.GetTools();
        for (size_t i = 1; i < all.size(); ++i)
            if (!all[i - 1].IsLess(all[i]))
                ++bad;
    });
    for (int round = 0; round < 2000; ++round) {
        reader.Paced(round, 20);
        t.AddTool(Tool(100 + round % 50, round % 3, "extra"));
        // Removal runs 25 numbers away from adding: T100 is added in round 0 and removed in round
        // 25. The table thus keeps growing and shrinking without piling up records.
        t.RemoveTool(100 + (round + 25) % 50, -1);
        // This changes the very record the reader looks up by number.
        t.SetToolEnabled(10, round % 2 == 0);
    }
    // The reader is stopped before the count is read, so that no late finding is missed.
    reader.Stop();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
