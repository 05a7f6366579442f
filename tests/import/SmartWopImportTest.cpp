// The SmartWOP import: the marker scan, the layer and text values through the
// post processor, golden programs that run on the simulated machine, and the
// messages the operator gets when tools do not match.
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "import/ImportNotifier.h"
#include "import/SmartWOP_Parser.h"
#include "parameters/ParaFile.h"
#include "parameters/ToolTable.h"

#include "DxfTestFiles.h"
#include "support/MemorySink.h"
#include "support/NcsimRun.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "tools/TestCatalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
// Both paths are fixed at build time: the drawings and golden programs come from Data, the tool
// table and the simulator's parameters from Params.
const std::string Data = DZ_TEST_DATA_DIR;
const std::string Params = DZ_NCSIM_PARAMS;

// Keeps the operator messages in the order they arrive, so a test can check their number, order
// and wording afterwards.
struct RecordingNotifier : ImportNotifier {
    void Message(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The table is loaded once, on the first call, and then shared by all tests of the process, which
// is why it is handed out as const. If the file does not open, the table stays empty and nothing
// is reported here.
const ToolTable& Tools()
{
    static ToolTable tools = [] {
        ToolTable t;
        ParaFile f;
        if (f.Open(Params + "/ToolTable.txt"))
            t.Load(f);
        return t;
    }();
    return tools;
}

// Each test gets a folder and a notifier of its own, so neither written programs nor messages pass
// from one test to the next. Only the tool table is shared.
class SmartWopImportTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
    // that was not created.
    void SetUp() override { ASSERT_TRUE(m_folder.Create("smartwop-")); }

    // A copy of a fixture drawing in the test folder.
    std::string Drawing(const std::string& name) const
    {
        // The import writes its program beside the drawing, so working on a copy keeps the output
        // out of the test data.
        const std::string path = m_folder.Path() + "/" + name;
        fs::copy_file(Data + "/smartwop/" + name, path, fs::copy_options::overwrite_existing);
        return path;
    }
    std::string Put(const std::string& name, const std::string& text) const
    {
        const std::string path = m_folder.Path() + "/" + name;
        // Binary mode keeps "\r\n" and "\n" exactly as the test spells them. The stream is a
        // temporary, so the file is closed before the path is returned and a parser may open it at
        // once.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempFolder m_folder;
    RecordingNotifier m_notifier;
};

TEST_F(SmartWopImportTest, MarkerScanSetsTheMode)
{
    struct Case {
        const char* text;
        int score;
        bool smartWop, multi;
    };
    // The marker counts inside a longer word as well (XSMARTWOPX) but must be in capitals. The
    // longer DODIZOR-SMARTWOP also contains SMARTWOP, yet it must switch on the multi-tool mode
    // alone.
    const Case cases[] = {
        {"999\nSMARTWOP\n0\nEOF\n", 100, true, false},
        {"999\nDODIZOR-SMARTWOP\n0\nEOF\n", 100, false, true},
        {"999\nexported by XSMARTWOPX 2.1\r\n0\nEOF\n", 100, true, false},
        {"999\nsmartwop\n0\nEOF\n", 0, false, false},
        {"0\nEOF\n", 0, false, false},
    };
    for (const Case& c : cases) {
        SmartWOP_Parser p(Put("m.dxf", c.text), m_notifier, &Tools());
        EXPECT_EQ(p.CheckFile(), c.score) << c.text;
        EXPECT_EQ(p.CheckFile(), c.score) << c.text; // asked twice by the main window
        EXPECT_EQ(p.IsSmartWopMode(), c.smartWop) << c.text;
        EXPECT_EQ(p.IsMultiToolMode(), c.multi) << c.text;
    }
    SmartWOP_Parser missing(m_folder.Path() + "/none.dxf", m_notifier, &Tools());
    EXPECT_EQ(missing.CheckFile(), 0);
    EXPECT_FALSE(missing.Import(nullptr));
    // All parsers of this test share the notifier, so this covers the scans above as well as the
    // refused import of the missing file: neither may bother the operator.
    EXPECT_TRUE(m_notifier.messages.empty());
}

class SmartWopGolden : public SmartWopImportTest, public ::testing::WithParamInterface<const char*> {};

// Takes one drawing the whole way: marker scan, import, comparison with the stored program, then a
// run on the simulator. The comparison catches changed output, the run catches a program the
// machine would not finish.
TEST_P(SmartWopGolden, MatchesGoldenAndRunsToTheEnd)
{
    const std::string name = GetParam();
    const std::string path = Drawing(name + ".dxf");
    SmartWOP_Parser p(path, m_notifier, &Tools());
    ASSERT_EQ(p.CheckFile(), 100);
    // Until an import succeeds, the output name is the drawing itself. The failure tests below
    // rely on the same rule.
    EXPECT_EQ(p.GetOutputFileName(), path);
    ASSERT_TRUE(p.Import(nullptr));
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(m_notifier.messages.empty()) << m_notifier.messages.front();
    // The extension is appended, not replaced.
    ASSERT_EQ(p.GetOutputFileName(), path + ".nc");

    std::string text = DxfTestFiles::Read(path + ".nc");
    // The program text names the test folder, which changes from run to run, so each occurrence
    // becomes "<dir>" before the comparison. Searching from the start again each time ends because
    // the replacement does not contain the path.
    for (auto at = text.find(m_folder.Path()); at != std::string::npos; at = text.find(m_folder.Path()))
        text.replace(at, m_folder.Path().size(), "<dir>");
    const std::string golden = Data + "/golden/smartwop_" + name + ".nc";
    // With the variable set to any value, even an empty one, the golden file is rewritten first.
    // The comparison below then reads back what was just written, so an update run says nothing
    // about whether the output is right.
    if (std::getenv("DZ_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, DxfTestFiles::Read(golden));
    // This does not depend on the golden file: even in an update run the program must contain a
    // numbered block.
    EXPECT_NE(text.find("N10 "), std::string::npos);

    const std::vector<json> run = NcsimRun::Run(DZ_NCSIM, Params, path + ".nc", m_folder.Path() + "/trace.json");
    ASSERT_FALSE(run.empty());
    // The last record carries the outcome of the run. It has to be an object before it can be
    // asked for a member by name.
    ASSERT_TRUE(run.back().is_object());
    EXPECT_EQ(run.back()["result"], "completed") << run.back().dump();
}

// Each name serves twice: "multi" stands for the drawing multi.dxf and for the golden program
// smartwop_multi.nc.
INSTANTIATE_TEST_SUITE_P(Drawings, SmartWopGolden, ::testing::Values("single", "changer", "multi"));

// A drawing kept in the parameter folder has no program written beside it:
// the import is refused and says why.
TEST_F(SmartWopImportTest, NoProgramIsWrittenIntoTheParameterFolder)
{
    // Has to be constructed before setenv, while the old value is still in place, because the
    // variable belongs to the whole process.
    const SavedEnvironment environment{"XDG_CONFIG_HOME"};
    setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
    // With XDG_CONFIG_HOME pointing at the test folder, its subfolder dodizor2 becomes the
    // parameter folder. The drawing is put right into it, so its program would land there too.
    fs::create_directories(m_folder.Path() + "/dodizor2");
    const std::string drawing = m_folder.Path() + "/dodizor2/single.dxf";
    fs::copy_file(Data + "/smartwop/single.dxf", drawing);
    SmartWOP_Parser p(drawing, m_notifier, &Tools());
    ASSERT_EQ(p.CheckFile(), 100);
    EXPECT_FALSE(p.Import(nullptr));
    EXPECT_FALSE(fs::exists(drawing + ".nc"));
    ASSERT_FALSE(m_notifier.messages.empty());
    // Only the last message is examined, so others may come before it. It must name the folder, so
    // the operator knows which place was refused.
    EXPECT_NE(m_notifier.messages.back().find("it lies in " + m_folder.Path() + "/dodizor2"), std::string::npos)
        << m_notifier.messages.back();
}

TEST_F(SmartWopImportTest, ValuesOfTheExampleNames)
{
    SmartWOP_Parser p(Drawing("single.dxf"), m_notifier, &Tools());
    ASSERT_EQ(p.CheckFile(), 100);
    ASSERT_TRUE(p.Import(nullptr));
    PostProcessor& pp = p.GetPostProcessor();
    EXPECT_DOUBLE_EQ(pp.m_settings.m_xyFeed, 6000);
    EXPECT_DOUBLE_EQ(pp.m_settings.m_zFeed, 2000);
    EXPECT_DOUBLE_EQ(pp.m_settings.m_spindleSpeed, 18000);
    EXPECT_DOUBLE_EQ(pp.m_settings.m_rampAngle, 5);
    EXPECT_DOUBLE_EQ(pp.m_settings.m_toolDiameter, 8);
    EXPECT_DOUBLE_EQ(pp.m_settings.m_topOfMaterial, 19.5);
    // An underscore between digits is the decimal point, so Z12_5 gives 12.5. F4000 and FZ1000
    // replace the general feeds of 6000 and 2000 for this layer only. A name that is not found
    // would give a negative index, which the cast turns into a huge one, and at() then throws
    // instead of reading outside the list.
    const auto& z = pp.m_layers.at(static_cast<std::size_t>(pp.GetLayerIndex("Z12_5W3F4000FZ1000"))).m_params;
    EXPECT_DOUBLE_EQ(z.m_zDepth, 12.5);
    EXPECT_DOUBLE_EQ(z.m_xyFeed, 4000);
    EXPECT_DOUBLE_EQ(z.m_zFeed, 1000);
    // The first underscore only separates the word from the number, the second is the decimal
    // point: CLAMEX_9_5 gives 9.5.
    const auto& clamex = pp.m_layers.at(static_cast<std::size_t>(pp.GetLayerIndex("CLAMEX_9_5W2"))).m_params;
    EXPECT_TRUE(clamex.m_clamex);
    EXPECT_DOUBLE_EQ(clamex.m_clamexValue, 9.5);
    // Lines on "AXES" never arrive; a layer spelled otherwise is cut.
    const auto has = [&](const std::string& layer) {
        for (const auto& l : pp.m_layers)
            if (l.m_params.m_name == layer)
                return !l.m_segments.empty();
        return false;
    };
    EXPECT_FALSE(has("AXES"));
    EXPECT_TRUE(has("Axes"));
}

// The Clamex sweep names its tool, its layers and every slot segment in the log.
TEST_F(SmartWopImportTest, ClamexSweepIsTraced)
{
    // Mask, level and sink are settings of the whole process, so the old ones are remembered here
    // and put back after the import.
    const int mask = LogFilter::GetMask();
    const int level = LogFilter::GetLevel();
    LogFilter::SetMask(LogImportFilter);
    LogFilter::SetLevel(LogDebug);
    MemorySink sink;
    LogSink* previous = LogSink::Install(&sink);
    SmartWOP_Parser p(Drawing("single.dxf"), m_notifier, &Tools());
    ASSERT_EQ(p.CheckFile(), 100);
    const bool imported = p.Import(nullptr);
    LogSink::Install(previous);
    LogFilter::SetMask(mask);
    LogFilter::SetLevel(level);
    ASSERT_TRUE(imported);
    PostProcessor& pp = p.GetPostProcessor();
    const int clamex = pp.GetLayerIndex("CLAMEX_9_5W2");
    ASSERT_GE(clamex, 0);
    // The heading must appear exactly once for this drawing, while the lines checked after it may
    // repeat.
    EXPECT_EQ(sink.Count("##### Processing CLAMEX-Tool ######"), 1u);
    EXPECT_TRUE(sink.Contains("Processing Vector Data Clamex"));
    // The log uses the layer's index in the post processor, so the expected text is built from the
    // looked-up index rather than a fixed number.
    EXPECT_TRUE(sink.Contains("Layer: " + std::to_string(clamex) + ", Segment: 0"));
    EXPECT_TRUE(sink.Contains("Segment contains: "));
}

TEST_F(SmartWopImportTest, ToolFailuresReachTheOperator)
{
    struct Case {
        const char* drawing;
        std::vector<std::string> texts; // expected in the messages, in order
    };
    // A wrong diameter gives two messages, first the measured difference and then the failed
    // assignment. A tool the machine does not have gives just one.
    const Case cases[] = {
        {"badtool.dxf", {"Tool 3: expected 8.000 mm - present: 1.000 mm\n", "Tool: 3 error in the assignment."}},
        {"unknowntool.dxf", {"Tool: 7 not found in the machine."}},
    };
    for (const Case& c : cases) {
        m_notifier.messages.clear();
        const std::string path = Drawing(c.drawing);
        SmartWOP_Parser p(path, m_notifier, &Tools());
        ASSERT_EQ(p.CheckFile(), 100);
        EXPECT_FALSE(p.Import(nullptr)) << c.drawing;
        ASSERT_EQ(m_notifier.messages.size(), c.texts.size()) << c.drawing;
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_NE(m_notifier.messages[i].find(c.texts[i]), std::string::npos) << m_notifier.messages[i];
        // A refused import leaves no program behind, and the output name still points to the
        // drawing.
        EXPECT_FALSE(fs::exists(path + ".nc")) << c.drawing;
        EXPECT_EQ(p.GetOutputFileName(), path);
    }
}

// The operator's tool messages with numbers come from the language catalogue, filled in after.
TEST_F(SmartWopImportTest, ToolMessagesWithNumbersSpeakTheChosenLanguage)
{
    // The keys hold %s where the numbers go, so the lookup must happen before the numbers are
    // filled in: a text already reading "Tool 3: expected 8.000 mm" would match no entry.
    const TestCatalog catalog(
        {{"Tool %s: expected %s mm - present: %s mm\n", "Tool %s: erwartet %s mm - vorhanden: %s mm\n"},
         {"Tool %s not present in the machine.\n", "Tool %s nicht in Maschine vorhanden.\n"},
         {"Tool: %s error in the assignment.", "Werkzeug: %s Fehler bei der Zuweisung."},
         {"Tool: %s not found in the machine.", "Werkzeug: %s nicht in Maschine gefunden."}});
    std::string unknown = DxfTestFiles::Read(Data + "/smartwop/badtool.dxf");
    const auto at = unknown.find("W3D8S18000");
    ASSERT_NE(at, std::string::npos);
    // Only the tool number changes, so the text becomes W9D8S18000 and asks for tool 9, which the
    // table does not have. The diameter and speed stay as they were.
    unknown.replace(at, 2, "W9");
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {Drawing("badtool.dxf"),
         {"Tool 3: erwartet 8.000 mm - vorhanden: 1.000 mm\n", "Werkzeug: 3 Fehler bei der Zuweisung."}},
        {Put("unknown.dxf", unknown), {"Tool 9 nicht in Maschine vorhanden.\n"}},
        {Drawing("unknowntool.dxf"), {"Werkzeug: 7 nicht in Maschine gefunden."}},
    };
    for (const auto& [path, expected] : cases) {
        m_notifier.messages.clear();
        SmartWOP_Parser p(path, m_notifier, &Tools());
        ASSERT_EQ(p.CheckFile(), 100);
        EXPECT_FALSE(p.Import(nullptr)) << path;
        // Further messages may follow the expected ones here. The exact number is checked for the
        // same two fixture drawings in ToolFailuresReachTheOperator.
        ASSERT_GE(m_notifier.messages.size(), expected.size()) << path;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NE(m_notifier.messages[i].find(expected[i]), std::string::npos) << m_notifier.messages[i];
    }
}

TEST_F(SmartWopImportTest, UnreadableAndEmptyDrawings)
{
    // Cut short: no final EOF group.
    SmartWOP_Parser cut(Put("cut.dxf", "999\nSMARTWOP\n0\nSECTION\n2\nENTITIES\n"), m_notifier, &Tools());
    // The scan looks only for the marker, so a truncated file still scores 100 and the fault shows
    // up in the import.
    ASSERT_EQ(cut.CheckFile(), 100);
    EXPECT_FALSE(cut.Import(nullptr));
    ASSERT_EQ(m_notifier.messages.size(), 1u);
    EXPECT_EQ(m_notifier.messages[0], "Error opening the DXF file.");

    m_notifier.messages.clear();
    SmartWOP_Parser empty(Put("empty.dxf", "999\nSMARTWOP\n0\nEOF\n"), m_notifier, &Tools());
    ASSERT_EQ(empty.CheckFile(), 100);
    // This file is complete and can be read, but it has nothing to cut, so the import fails one
    // step later and with a different message.
    EXPECT_FALSE(empty.Import(nullptr));
    ASSERT_EQ(m_notifier.messages.size(), 1u);
    EXPECT_EQ(m_notifier.messages[0], "Error creating the G-code.");
}

TEST_F(SmartWopImportTest, AFailedWriteNamesThePathAndTheReason)
{
    const std::string path = Drawing("single.dxf");
    // Opening a folder for writing fails whatever rights the user has, so the test also works when
    // run as root.
    fs::create_directory(path + ".nc"); // a folder where the program goes
    SmartWOP_Parser p(path, m_notifier, &Tools());
    ASSERT_EQ(p.CheckFile(), 100);
    EXPECT_FALSE(p.Import(nullptr));
    ASSERT_EQ(m_notifier.messages.size(), 1u);
    EXPECT_NE(m_notifier.messages[0].find(path + ".nc"), std::string::npos) << m_notifier.messages[0];
    // The wording of the reason may differ between systems, so only its size is checked: beyond
    // the path, the message must hold more than 30 characters.
    EXPECT_GT(m_notifier.messages[0].size(), (path + ".nc").size() + 30) << m_notifier.messages[0];
    EXPECT_EQ(p.GetOutputFileName(), path);
}

} // namespace
