/*
 * Checks the tool list export in two halves, the text and its way to disk. The text tests format
 * three fixed tools at a fixed time, so the output can be compared byte for byte with golden files
 * and with known rows; helpers cut off the title block and split lines as a CSV reader would. The
 * file tests write into a temporary folder and read the returned message, where an empty one means
 * success. Their failures come from a missing folder, a file size limit and a device that refuses
 * all data.
 */
#include "tools/ToolCsvWriter.h"

#include "parameters/ToolTable.h"
#include "support/LocaleScope.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

// Binary mode keeps the carriage returns of the title block as they are. A file that cannot be
// opened reads as empty text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::tm ExportTime()
{
    std::tm t{};
    // The year counts from 1900 and the month from 0, so these values give 2026-03-07, the date in
    // the expected titles.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 30;
    return t;
}

// The first tool is an ordinary one. The second has a name that needs quoting and values that sit
// on rounding ties. The third keeps nearly all defaults and has a name that a spreadsheet would
// take for a formula.
std::vector<ToolRecord> FixtureTools()
{
    ToolRecord mill;
    mill.name = "Mill 6";
    mill.type = 1;
    mill.numT = 3;
    mill.dia1 = 6;
    mill.len1 = 30;
    mill.dia2 = 6.5;
    mill.len2 = 45;
    mill.maxRpm = 24000;
    mill.defaultS = 18000;
    mill.defaultF = 1200;
    // Written without decimals, so 12.4 ends up as 12 in the plain row.
    mill.useTime = 12.4;
    mill.SW_ae = 2.5;
    mill.SW_zp = 1;
    mill.SW_zf = 0.75;
    mill.SW_fm = 800;
    mill.SW_fz = 300;
    mill.SW_zw = 3;
    mill.SW_ab = 5;
    ToolRecord odd;
    odd.name = "Cut; \"fine\"";
    odd.type = 15;
    odd.numT = 12;
    odd.numP = 4;
    odd.dia1 = 1.25;
    odd.dia2 = 2.005;
    odd.len1 = 3.5;
    odd.len2 = 0.5;
    odd.maxRpm = 2.5; // halves: %0.0f rounds them to even
    odd.defaultS = 3.5;
    odd.defaultF = 0.5;
    odd.pressure = 3800;
    // Here too a tie goes to the even neighbour: 1.5 and the 2.5 below are both written as 2.
    odd.maxLife = 1.5;
    odd.useTime = 2.5;
    ToolRecord formula;
    formula.name = "=SUM(A1)";
    formula.numT = 20;
    return {mill, odd, formula};
}

// The column count is checked twice, against ColumnCount and against the fields of each written
// line.
struct Golden {
    int machineKind;
    ToolCsvWriter::Layout layout;
    const char* file;
    int columns;
};

const Golden kGolden[] = {
    {0, ToolCsvWriter::Plain, "milling_plain.csv", 13},     {0, ToolCsvWriter::SmartWop, "milling_smartwop.csv", 20},
    {0, ToolCsvWriter::EstlCam, "milling_estlcam.csv", 39}, {5, ToolCsvWriter::Plain, "plasma.csv", 13},
    {6, ToolCsvWriter::SmartWop, "waterjet.csv", 9},
};

std::string GoldenText(const char* file)
{
    return ReadFile(std::string(DZ_TEST_DATA_DIR) + "/" + file);
}

// Fields of a line, honouring quotes with doubled quotes inside.
std::vector<std::string> SplitFields(const std::string& line)
{
    // Starting with one empty field means that an empty line has one field and a trailing
    // semicolon adds a last empty one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a semicolon is plain text, and a quote ends the field's quoting unless a
        // second one follows. The pair becomes one quote and the index skips its second half, so
        // "Cut; ""fine""" comes back as the single field Cut; "fine".
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The header and row lines after the title block.
std::vector<std::string> TableLines(const std::string& text)
{
    // The title block ends in carriage returns and the table has line feeds only, so the last
    // carriage return marks where the table starts. Text without a title block is taken whole. No
    // tool name may contain a carriage return, or the cut would land inside the table.
    const size_t start = text.rfind('\r');
    std::istringstream in(start == std::string::npos ? text : text.substr(start + 1));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ToolCsvWriter, LayoutsMatchTheirGoldenFiles)
{
    for (const auto& g : kGolden) {
        SCOPED_TRACE(g.file);
        const std::string text = ToolCsvWriter(g.machineKind, g.layout).Write(FixtureTools(), ExportTime(), "Dodizor2");
        EXPECT_EQ(text, GoldenText(g.file));
        EXPECT_EQ(ToolCsvWriter(g.machineKind, g.layout).ColumnCount(), g.columns);
        const std::vector<std::string> lines = TableLines(text);
        // One header and three tools.
        ASSERT_EQ(lines.size(), 4u);
        for (const std::string& line : lines)
            EXPECT_EQ(SplitFields(line).size(), static_cast<size_t>(g.columns)) << line;
        EXPECT_EQ(SplitFields(lines[2])[0], "Cut; \"fine\"") << "the name reads back as one field";
        EXPECT_EQ(SplitFields(lines[3])[0], "=SUM(A1)") << "a formula-like name is written as it is";
    }
}

TEST(ToolCsvWriter, TitleBlockEndsInTwoCarriageReturns)
{
    const std::string text = ToolCsvWriter(0, ToolCsvWriter::Plain).Write(FixtureTools(), ExportTime(), "Dodizor2");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind("Tool list Dodizor2\n(created 09:05:30 on 2026-03-07)\r\rName;Type;", 0), 0u);
    EXPECT_EQ(text.find("\r\n"), std::string::npos) << "line feeds only";
}

TEST(ToolCsvWriter, KnownRowsOfTheMillingLayouts)
{
    const std::vector<std::string> plain =
        TableLines(ToolCsvWriter(0, ToolCsvWriter::Plain).Write(FixtureTools(), ExportTime(), "x"));
    EXPECT_EQ(plain[1], "Mill 6;1;3;0;6.000;30.000;6.500;45.000;24000;18000;1200;0;12");
    // The semicolon and the quotes force the name into quotes with its own doubled. The ties come
    // out as 2.5 to 2, 3.5 to 4 and 0.5 to 0.
    EXPECT_EQ(plain[2], "\"Cut; \"\"fine\"\"\";15;12;4;1.250;3.500;2.005;0.500;2;4;0;2;2");
    const std::string estl =
        TableLines(ToolCsvWriter(0, ToolCsvWriter::EstlCam).Write(FixtureTools(), ExportTime(), "x"))[1];
    EXPECT_EQ(estl.rfind("Mill 6; ;1; ;3;6.000;180;0;30.000;0;", 0), 0u) << estl;
    EXPECT_TRUE(estl.ends_with(";1;0.750;;50;0.100;0;50;0;1;1;1;1;1;0;0; ; ")) << estl;
}

TEST(ToolCsvWriter, EmptyTable)
{
    EXPECT_EQ(ToolCsvWriter(0, ToolCsvWriter::Plain).Write({}, ExportTime(), "Dodizor2"),
              "Tool list Dodizor2\n(created 09:05:30 on 2026-03-07)\r\rno tools found");
    EXPECT_EQ(ToolCsvWriter(0, ToolCsvWriter::EstlCam).Write({}, ExportTime(), "Dodizor2"), "no tools found");
    EXPECT_EQ(ToolCsvWriter(5, ToolCsvWriter::EstlCam).Write({}, ExportTime(), "Dodizor2"), "no tools found")
        << "layout 2 never has the title block";
}

TEST(ToolCsvWriter, PlasmaWritesOneLayoutForEveryButton)
{
    const std::vector<ToolRecord> tools = FixtureTools();
    // Only the table lines are compared, because the EstlCam layout has no title block and the
    // full texts would differ.
    const auto rows = [&](ToolCsvWriter::Layout l) {
        return TableLines(ToolCsvWriter(5, l).Write(tools, ExportTime(), "x"));
    };
    EXPECT_EQ(rows(ToolCsvWriter::Plain), rows(ToolCsvWriter::SmartWop));
    EXPECT_EQ(rows(ToolCsvWriter::Plain), rows(ToolCsvWriter::EstlCam));
}

TEST(ToolCsvWriter, NumbersUseAPointInEveryLocale)
{
    // The reference texts are made before the locale changes. A formatter that followed the German
    // locale would then write 6,000 in place of 6.000.
    const std::string plain = ToolCsvWriter(0, ToolCsvWriter::SmartWop).Write(FixtureTools(), ExportTime(), "x");
    const std::string estl = ToolCsvWriter(0, ToolCsvWriter::EstlCam).Write(FixtureTools(), ExportTime(), "x");
    LocaleScope german("de_DE.UTF-8");
    if (!german.Ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(ToolCsvWriter(0, ToolCsvWriter::SmartWop).Write(FixtureTools(), ExportTime(), "x"), plain);
    EXPECT_EQ(ToolCsvWriter(0, ToolCsvWriter::EstlCam).Write(FixtureTools(), ExportTime(), "x"), estl);
}

class ToolCsvFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_folder.Create("dz_csv_")); }
    TempFolder m_folder;
};

TEST_F(ToolCsvFile, WritesAndReplaces)
{
    const std::string path = m_folder.Path() + "/tools.csv";
    // The unnamed stream closes at the end of the statement, so the old content is on disk before
    // the export. Being longer than the new text, it would leave a tail behind if it were merely
    // overwritten.
    std::ofstream(path) << "old content that is longer than the new";
    EXPECT_EQ(ToolCsvWriter::WriteFile(path, "new"), "");
    EXPECT_EQ(ReadFile(path), "new");
}

// The operator may pick a symbolic link in the file chooser: the export
// takes its place, and the file it pointed to stays as it was.
TEST_F(ToolCsvFile, ALinkInPlaceOfTheFileIsReplacedAndItsTargetKept)
{
    const std::string target = m_folder.Path() + "/elsewhere.txt";
    std::ofstream(target) << "not the tool list";
    const std::string path = m_folder.Path() + "/tools.csv";
    std::filesystem::create_symlink(target, path);
    // Opening the path for writing would follow the link and empty its target, so the export has
    // to replace the directory entry itself.
    EXPECT_EQ(ToolCsvWriter::WriteFile(path, "new"), "");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ReadFile(target), "not the tool list");
}

TEST_F(ToolCsvFile, MissingFolderCannotBeOpened)
{
    const std::string path = m_folder.Path() + "/missing/tools.csv";
    EXPECT_EQ(ToolCsvWriter::WriteFile(path, "x"), "Could not open file " + path);
}

TEST_F(ToolCsvFile, FullDeviceReportsTheErrorAndLeavesNoPartialFile)
{
    // A file size limit fails the write part-way, as a full disk does.
    std::vector<ToolRecord> tools(2000, FixtureTools()[0]);
    // 2000 rows of about 60 bytes make some 120,000 bytes, far beyond the limit of 4096 set below,
    // so the write cannot finish.
    const std::string text = ToolCsvWriter(0, ToolCsvWriter::Plain).Write(tools, ExportTime(), "x");
    const std::string path = m_folder.Path() + "/tools.csv";
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the limit is passed; ignored, it lets the write
    // fail with an error that WriteFile can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = ToolCsvWriter::WriteFile(path, text);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Could not write file " + path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ToolCsvFile, DeviceThatFailsIsReportedAndKept)
{
    // Writes to this device fail as if the disk were full; systems without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(ToolCsvWriter::WriteFile("/dev/full", std::string(100000, 'x')), "Could not write file /dev/full");
    // Unlike the partial file in the test above, a device must survive the clean-up after a failed
    // write, since removing it would take it from the whole system.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

} // namespace
