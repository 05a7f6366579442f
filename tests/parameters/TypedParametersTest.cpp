/*
 * Checks how typed values become the text of key=value lines in a ParaFile and how such text is
 * read back. Most tests start from an empty loaded file, put a raw text or a typed value under a
 * key, then compare the stored text, the value read back or the whole serialized file. The suites
 * with case tables start the output variable at a value of its own, which shows what a failed read
 * does to it. The last tests turn to the shared table files, which stay open while a Parameters
 * view exists and are written and closed by the last one.
 */
#include "foundation/NumberText.h"
#include "parameters/AxisNames.h"
#include "parameters/Parameters.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using paramtest::ParameterFolderTest;
using paramtest::ReadBytes;
using paramtest::WriteBytes;

namespace {

class TypedParametersTest : public ParameterFolderTest {
protected:
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        // Loading an empty file means that Serialize and GetLineCount later show nothing but the
        // lines a test has added itself.
        WriteBytes(Path("t.txt"), "");
        // A fatal failure in SetUp keeps the test body from running, so no test works on a file
        // that did not load.
        ASSERT_TRUE(m_file.Load("t.txt"));
    }
    // Stores the text as given, past the typed setters, so read tests can offer texts such as "400
    // " or "12abc".
    void SetLine(const std::string& key, const std::string& value) { m_file.SetValue(key, value); }

    ParaFile m_file;
};

struct DoubleWriteCase {
    double value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failure would show the case as raw bytes.
void PrintTo(const DoubleWriteCase& c, std::ostream* os)
{
    *os << c.value << " -> " << c.text;
}

// The fixture already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DoubleWrite : public TypedParametersTest, public ::testing::WithParamInterface<DoubleWriteCase> {};

// Nine trimmed decimals where they hold the value exactly, otherwise the
// shortest text that does; either way the value comes back bit for bit.
TEST_P(DoubleWrite, StoredAsTextThatReadsBackExactly)
{
    Parameters::SetDouble(m_file, "d", GetParam().value);
    std::string text;
    ASSERT_TRUE(m_file.GetValue("d", text));
    EXPECT_EQ(text, GetParam().text);
    // 7.5 is in none of the cases, so a read that reports success without storing a value fails
    // the comparison below.
    double back = 7.5;
    ASSERT_TRUE(Parameters::GetDouble(m_file, "d", back));
    // Compared exactly and not within a tolerance, because a text that is off by one unit in the
    // last place must fail.
    EXPECT_EQ(back, GetParam().value);
}

// The cases sit on both sides of the switch in format. 4294967295 still gets its ".0", while
// 4294967296 is written in the shortest form without one. Nine decimals would turn 0.1 + 0.2 into
// 0.3, a different double, so all 17 digits are kept, and -1e-10 would shrink to zero.
INSTANTIATE_TEST_SUITE_P(
    Values, DoubleWrite,
    ::testing::Values(DoubleWriteCase{0.1, "0.1"}, DoubleWriteCase{2.0, "2.0"}, DoubleWriteCase{-1.25, "-1.25"},
                      DoubleWriteCase{0.000000001, "0.000000001"}, DoubleWriteCase{4294967295.0, "4294967295.0"},
                      DoubleWriteCase{-4294967295.0, "-4294967295.0"}, DoubleWriteCase{4294967296.0, "4294967296"},
                      DoubleWriteCase{5e9, "5e+09"}, DoubleWriteCase{-5e9, "-5e+09"}, DoubleWriteCase{1e10, "1e+10"},
                      DoubleWriteCase{-1e10, "-1e+10"}, DoubleWriteCase{-1e12, "-1e+12"},
                      DoubleWriteCase{1e300, "1e+300"}, DoubleWriteCase{-1e-300, "-1e-300"},
                      DoubleWriteCase{-1e-10, "-1e-10"}, DoubleWriteCase{2.0 / 3.0, "0.6666666666666666"},
                      DoubleWriteCase{0.1 + 0.2, "0.30000000000000004"}));

// A file that earlier builds read and stored again unchanged keeps its bytes.
TEST_F(TypedParametersTest, NineDecimalFilesKeepTheirBytes)
{
    // A fixed seed repeats the same sequence on every run, so a failing value can be found again.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> whole(-4294967295.0, 4294967295.0);
    std::uniform_real_distribution<double> small(-1000.0, 1000.0);
    std::uniform_real_distribution<double> exponent(-9.0, 9.0);
    std::vector<std::string> texts = {"0.1",          "-2.5",          "2.0",        "0.100000001", "0.000000001",
                                      "4294967295.0", "-4294967295.0", "123456.789", "-0.000000005"};
    for (int i = 0; i < 3000; ++i) {
        // Takes the three sources in turn. The power of ten spreads values evenly over the
        // magnitudes from 1e-9 to 1e9; an exponent of -3, for example, gives 0.001.
        const double x = i % 3 == 0 ? whole(random) : i % 3 == 1 ? small(random) : std::pow(10.0, exponent(random));
        const std::string text = Utils::FormatNumber(x, 9, true);
        // Earlier builds wrote some values under a text that reads back as a
        // neighbouring double; such files changed on every save already.
        if (Utils::FormatNumber(Utils::TextToDouble(text), 9, true) == text)
            texts.push_back(text);
    }
    // The filter may drop many of the 3000 random texts. Out of at most 3009 more than 2000 must
    // remain, or the comparison would prove little.
    ASSERT_GT(texts.size(), 2000u);
    std::string before;
    // The lines end in CR LF as the file writer ends them, since the result is compared byte for
    // byte.
    for (size_t i = 0; i < texts.size(); ++i)
        before += "v" + std::to_string(i) + "=" + texts[i] + "\r\n";
    WriteBytes(Path("old.txt"), before);
    ParaFile old;
    ASSERT_TRUE(old.Load("old.txt"));
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string key = "v" + std::to_string(i);
        double value = 0;
        ASSERT_TRUE(Parameters::GetDouble(old, key, value)) << texts[i];
        Parameters::SetDouble(old, key, value);
    }
    ASSERT_TRUE(old.Write());
    // A plain truth check keeps a failure to one short message, where EXPECT_EQ would print
    // thousands of lines.
    EXPECT_TRUE(ReadBytes(Path("old.txt")) == before) << "the rewritten file differs";
}

// Colour triples are floats: read back as doubles and narrowed, they must give
// the same floats, with the texts of earlier builds where those did.
TEST_F(TypedParametersTest, FloatTriplesReadBackToTheSameFloats)
{
    // 0.1f widened to double is about 0.10000000149, so nine decimals give "0.100000001", which
    // narrows to the same float. 1e-12f does not fit in nine decimals and takes the shortest text
    // that identifies the float, not the longer one its widened double would need.
    const struct {
        float values[3];
        const char* texts[3];
    } cases[] = {
        {{0.1f, -2.0f, 0.75f}, {"0.100000001", "-2.0", "0.75"}},
        {{1e-12f, -5e9f, 3.4e38f}, {"1e-12", "-5e+09", "3.4e+38"}},
    };
    for (const auto& c : cases) {
        Parameters::SetIndexedFloat3(m_file, "Colour", c.values);
        for (int i = 0; i < 3; ++i) {
            std::string text;
            ASSERT_TRUE(Parameters::GetIndexedString(m_file, "Colour", i, text));
            EXPECT_EQ(text, c.texts[i]);
            double back = 0;
            ASSERT_TRUE(Parameters::GetIndexedDouble(m_file, "Colour", i, back));
            EXPECT_EQ(static_cast<float>(back), c.values[i]) << text;
        }
    }
}

struct DoubleReadCase {
    const char* text;
    bool found;
    double value; // when found; otherwise the default 7.5 must stay
};

// The quotes make the trailing blank of "400 " and an empty text visible in the output.
void PrintTo(const DoubleReadCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class DoubleRead : public TypedParametersTest, public ::testing::WithParamInterface<DoubleReadCase> {};

// "Whole" refers to the text, not the value: 1.5 and -0.25 are accepted, while "400 " is refused
// for its trailing blank.
TEST_P(DoubleRead, OnlyWholeNumbersCountAsFound)
{
    const DoubleReadCase& c = GetParam();
    SetLine("Resolution_00", c.text);
    double value = 7.5;
    EXPECT_EQ(Parameters::GetDouble(m_file, "Resolution_00", value), c.found);
    EXPECT_DOUBLE_EQ(value, c.found ? c.value : 7.5);
    if (!c.found) {
        // A refused text must also leave a log entry that names its key.
        EXPECT_TRUE(m_log.Contains("Resolution_00"));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DoubleRead,
                         ::testing::Values(DoubleReadCase{"400", true, 400.0}, DoubleReadCase{"1.5", true, 1.5},
                                           DoubleReadCase{"-0.25", true, -0.25}, DoubleReadCase{"400 ", false, 0},
                                           DoubleReadCase{"OVFL", false, 0}, DoubleReadCase{"", false, 0},
                                           DoubleReadCase{"abc", false, 0}));

TEST_F(TypedParametersTest, DoubleWithLocaleCommaIsAccepted)
{
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Systems spell the locale name differently. If both calls fail the locale is unchanged, and
    // the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    SetLine("a", "1,5");
    SetLine("b", "1.5");
    double a = 0, b = 0;
    // The locale applies to the whole process, so results are only collected here and checked
    // after it is restored. An ASSERT in between could return early and leave the German locale to
    // later tests.
    const bool foundA = Parameters::GetDouble(m_file, "a", a);
    const bool foundB = Parameters::GetDouble(m_file, "b", b);
    Parameters::SetDouble(m_file, "c", 2.25);
    std::string c;
    m_file.GetValue("c", c);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_TRUE(foundA);
    EXPECT_DOUBLE_EQ(a, 1.5);
    EXPECT_TRUE(foundB);
    EXPECT_DOUBLE_EQ(b, 1.5);
    EXPECT_EQ(c, "2.25"); // written with '.' whatever the locale
}

struct IntReadCase {
    const char* text;
    bool found;
    int32_t value;
};

void PrintTo(const IntReadCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class IntRead : public TypedParametersTest, public ::testing::WithParamInterface<IntReadCase> {};

// Integers are read more loosely than doubles: leading blanks are skipped and text after the
// digits is ignored, so "12abc" gives 12. A number beyond 32 bits counts as not found and is not
// clamped, and the old value 42 stays.
TEST_P(IntRead, LeadingIntegerRules)
{
    const IntReadCase& c = GetParam();
    SetLine("i", c.text);
    int32_t value = 42;
    EXPECT_EQ(Parameters::GetInt(m_file, "i", value), c.found);
    EXPECT_EQ(value, c.found ? c.value : 42);
}

INSTANTIATE_TEST_SUITE_P(Texts, IntRead,
                         ::testing::Values(IntReadCase{"12", true, 12}, IntReadCase{"12abc", true, 12},
                                           IntReadCase{" -7", true, -7}, IntReadCase{"abc", false, 0},
                                           IntReadCase{"", false, 0}, IntReadCase{"99999999999", false, 0},
                                           IntReadCase{"-2147483648", true, INT32_MIN}));

TEST_F(TypedParametersTest, BoolsAreIntegersNonZeroIsTrue)
{
    bool b = false;
    SetLine("b", "2");
    ASSERT_TRUE(Parameters::GetBool(m_file, "b", b));
    EXPECT_TRUE(b);
    SetLine("b", "0");
    ASSERT_TRUE(Parameters::GetBool(m_file, "b", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(Parameters::GetBool(m_file, "missing", b));

    Parameters::SetBool(m_file, "t", true);
    Parameters::SetBool(m_file, "f", false);
    Parameters::SetInt(m_file, "n", -12);
    // b was set twice but keeps its one line in its first place; new keys are appended in the
    // order they were set.
    EXPECT_EQ(m_file.Serialize(), "b=0\r\nt=1\r\nf=0\r\nn=-12\r\n");
}

// A line break inside a value would split it into two lines of the file, so it is stored as a
// backslash and an n and turned back on reading.
TEST_F(TypedParametersTest, TextsEscapeLineBreaks)
{
    Parameters::SetString(m_file, "s", "line one\nline two");
    std::string raw, text;
    ASSERT_TRUE(Parameters::GetRawString(m_file, "s", raw));
    EXPECT_EQ(raw, "line one\\nline two");
    ASSERT_TRUE(Parameters::GetString(m_file, "s", text));
    EXPECT_EQ(text, "line one\nline two");
    EXPECT_EQ(m_file.GetLineCount(), 1u);

    Parameters::SetString(m_file, "crlf", "a\r\nb\rc");
    ASSERT_TRUE(Parameters::GetString(m_file, "crlf", text));
    // CR LF and a lone CR both come back as a plain LF, so such texts do not return byte for byte.
    EXPECT_EQ(text, "a\nb\nc");

    // The text passed here already holds a backslash and an n. It is stored unchanged and read as
    // a line break, while GetIndexedString below returns the stored form.
    Parameters::SetIoString(m_file, true, "Name", 1, "a\\nb");
    ASSERT_TRUE(Parameters::GetIoString(m_file, true, "Name", 1, text));
    EXPECT_EQ(text, "a\nb");
    ASSERT_TRUE(Parameters::GetIndexedString(m_file, "outName", 1, raw));
    EXPECT_EQ(raw, "a\\nb");
}

TEST_F(TypedParametersTest, IndexedAndIoKeys)
{
    // The index is padded to at least two digits; longer ones such as 123 are not cut.
    EXPECT_EQ(Parameters::MakeIndexedKey("Resolution", 5), "Resolution_05");
    EXPECT_EQ(Parameters::MakeIndexedKey("Resolution", 123), "Resolution_123");
    EXPECT_EQ(MakeIoKey(true, "Spindle", 3), "outSpindle_03");
    EXPECT_EQ(MakeIoKey(false, "Probe", 0), "inProbe_00");
    EXPECT_EQ(MakeVarKey(100), "#100");

    const float corner[3] = {1.5f, -2.0f, 0.1f};
    Parameters::SetIndexedFloat3(m_file, "AtcKeepoutMin", corner);
    Parameters::SetIndexedInt(m_file, "HomeSwitchMode", 2, 4);
    Parameters::SetIoDouble(m_file, false, "Scale", 7, 0.5);
    EXPECT_EQ(m_file.Serialize(), "AtcKeepoutMin_00=1.5\r\nAtcKeepoutMin_01=-2.0\r\nAtcKeepoutMin_02=0.100000001\r\n"
                                  "HomeSwitchMode_02=4\r\ninScale_07=0.5\r\n");

    double d = 0;
    int32_t i = 0;
    bool b = false;
    EXPECT_TRUE(Parameters::GetIndexedDouble(m_file, "AtcKeepoutMin", 1, d));
    EXPECT_DOUBLE_EQ(d, -2.0);
    EXPECT_TRUE(Parameters::GetIndexedInt(m_file, "HomeSwitchMode", 2, i));
    EXPECT_EQ(i, 4);
    // The same line serves both types: the mode 4 read as a bool is true, being non-zero.
    EXPECT_TRUE(Parameters::GetIndexedBool(m_file, "HomeSwitchMode", 2, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(Parameters::GetIoDouble(m_file, false, "Scale", 7, d));
    EXPECT_DOUBLE_EQ(d, 0.5);
    // The direction is part of the key, so outScale_07 is missing although inScale_07 exists.
    EXPECT_FALSE(Parameters::GetIoDouble(m_file, true, "Scale", 7, d));

    Parameters::RemoveIndexedKey(m_file, "HomeSwitchMode", 2);
    EXPECT_FALSE(Parameters::GetIndexedInt(m_file, "HomeSwitchMode", 2, i));
}

struct AxisNameCase {
    const char* value; // nullptr: no line
    bool found;
    int32_t index;
};

void PrintTo(const AxisNameCase& c, std::ostream* os)
{
    *os << (c.value ? c.value : "(none)");
}

class AxisNameRead : public TypedParametersTest, public ::testing::WithParamInterface<AxisNameCase> {};

// Unlike the number getters, a failed read here sets the index to 0 instead of leaving the 99.
// Since "0" is itself a valid name with index 0, only the return value tells the two apart.
TEST_P(AxisNameRead, ExactMatchInTable)
{
    const AxisNameCase& c = GetParam();
    if (c.value)
        SetLine("Axis#3", c.value);
    int32_t index = 99;
    EXPECT_EQ(Parameters::GetAxisName(m_file, 3, index), c.found);
    EXPECT_EQ(index, c.index);
}

INSTANTIATE_TEST_SUITE_P(Values, AxisNameRead,
                         ::testing::Values(AxisNameCase{"Y1", true, 22}, AxisNameCase{"y1", false, 0},
                                           AxisNameCase{"0", true, 0}, AxisNameCase{"", false, 0},
                                           AxisNameCase{"A1", true, 10}, AxisNameCase{"Z3", true, 27},
                                           AxisNameCase{nullptr, false, 0}));

TEST_F(TypedParametersTest, AxisNameTableRoundTrips)
{
    // The names share nine slots, so each later write to a slot has to replace the earlier one. A
    // name at index 28 would land in slot 1 again (28 % 9 is 1) and change the text expected
    // below.
    for (int i = 0; i < NumAxisNames; ++i) {
        Parameters::SetAxisName(m_file, i % 9, i);
        int32_t back = -1;
        ASSERT_TRUE(Parameters::GetAxisName(m_file, i % 9, back)) << i;
        EXPECT_EQ(back, i);
    }
    std::string text;
    ASSERT_TRUE(m_file.GetValue("Axis#1", text));
    EXPECT_EQ(text, "X1"); // slot 1 took 1, 10 and last 19
}

// --- The table files ---

const char* const TableNames[] = {"ParameterTable.txt", "VariableTable.txt", "ToolTable.txt",   "MappingTable.txt",
                                  "GuiSettings.txt",    "Users.txt",         "storage.txt",     "SpindleMapping.txt",
                                  "LogicArray.txt",     "dealer.txt",        "ModbusTable.txt", "Hotkeys.txt"};

class TableFilesTest : public ParameterFolderTest {
protected:
    // A name that is not in TableNames leaves nothing out.
    void WriteAllBut(const std::string& missing)
    {
        for (const char* name : TableNames)
            if (missing != name)
                WriteBytes(Path(name), "x=1\r\n");
    }
};

// The result depends on the order of TableNames: a missing file among the first six, up to
// Users.txt, gives false, a later one does not. In either case the missing file must exist
// afterwards.
TEST_F(TableFilesTest, FirstStartWhenAnyOfTheFirstSixIsMissing)
{
    struct Case {
        const char* missing;
        bool result;
    };
    for (const Case& c : {Case{"storage.txt", true}, Case{"Hotkeys.txt", true}, Case{"Users.txt", false},
                          Case{"ParameterTable.txt", false}, Case{"", true}}) {
        SCOPED_TRACE(c.missing);
        // The round before left the full set on disk, so it is cleared first; otherwise the file
        // meant to be missing would still be there.
        for (const char* name : TableNames)
            std::filesystem::remove(Path(name));
        WriteAllBut(c.missing);
        {
            Parameters view; // keeps the files open while they are checked
            EXPECT_EQ(Parameters::OpenParameterFiles(), c.result);
            for (const char* name : TableNames)
                EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
            std::string v;
            EXPECT_TRUE(ToolTableFile.GetValue("x", v));
        }
        EXPECT_FALSE(ToolTableFile.IsOpened()); // the last view closed them
    }
}

TEST_F(TableFilesTest, LastViewWritesModifiedFilesAndClosesAll)
{
    WriteAllBut("");
    // Views on the heap let the test end each one at a chosen moment. The copy counts as a view
    // too, so deleting it first must not close the files.
    auto* view = new Parameters;
    auto* second = new Parameters(*view);
    ASSERT_TRUE(Parameters::OpenParameterFiles());
    Parameters::SetDouble(ToolTableFile, "Tool1", 3.5);
    delete second;
    EXPECT_TRUE(ToolTableFile.IsOpened());
    // The new value is still only in memory; the disk changes when the last view goes.
    EXPECT_EQ(ReadBytes(Path("ToolTable.txt")), "x=1\r\n");
    delete view;
    EXPECT_FALSE(ToolTableFile.IsOpened());
    EXPECT_FALSE(ParameterTableFile.IsOpened());
    EXPECT_EQ(ReadBytes(Path("ToolTable.txt")), "x=1\r\nTool1=3.5\r\n");
    // The warning is logged for a file still modified at the last close, which is then written all
    // the same, as the bytes above show.
    EXPECT_TRUE(m_log.Contains("#PARAMETERS warning: file " + Path("ToolTable.txt") + " not written!"));
    EXPECT_TRUE(m_log.Contains("#PARAMETERS Last Close, OpenCount is 0"));
}

} // namespace
