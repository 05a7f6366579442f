#include "interpreter/ExecutionFixture.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "toolpath/PreviewRecorder.h"
#include "toolpath/SegmentStyle.h"

#include <algorithm>
#include <cstring>
#include <limits>

// A whole program through the real interpreter into the recorder.
class ProgramFixtureTest : public ExecutionFixture {
protected:
    int RunPreview(const std::string& text)
    {
        PreviewSettings s;
        s.defaultFeed = 10;
        m_recorder = std::make_unique<PreviewRecorder>(s, ToolEntries(m_context.Tools()), nullptr);
        m_recorder->SetMachineState(&m_machine);
        m_parser = std::make_unique<GCodeParser>();
        m_parser->LoadMainFile(WriteFile(UniqueName("toolpath_program") + ".nc", text));
        m_parser->Bind(m_signals, nullptr);
        m_parser->Bind(m_recorder.get(), &m_machine);
        const int rc = m_parser->ExecuteProgram("%");
        m_preview = m_recorder->TakePreview();
        return rc;
    }

    // Per list: the kind of each run, told apart by its look.
    static std::vector<std::string> RunKinds(const PathList& l)
    {
        std::vector<std::string> out;
        for (const PathRun& r : l.Runs()) {
            const DrawState& s = r.state;
            std::string k = s.lit ? "feed" : s.stippleFactor == 4 ? "rapid" : s.stippleFactor == 2 ? "programmed" : "?";
            out.push_back(k + "x" + std::to_string(r.SegmentCount()));
        }
        return out;
    }

    void RecordBothWays(const std::string& text, const PreviewSettings& s, std::unique_ptr<Preview> (&previews)[2]);

    std::unique_ptr<PreviewRecorder> m_recorder;
    std::unique_ptr<Preview> m_preview;
};

TEST_F(ProgramFixtureTest, RunsPerListOfAProgramWithTwoToolsAndCompensation)
{
    AddTool(1);
    AddTool(2);
    const int rc = RunPreview("%\n"
                              "T1 M6\n"
                              "G0 X10 Y10 Z-2\n"
                              "G1 X20 F600\n"
                              "G3 X30 Y20 I0 J10\n"
                              "G2 X40 Y30 I10 J0\n"
                              "T2 M6\n"
                              "G0 X50 Y10\n"
                              "G41\n"
                              "G1 X70 Y10\n"
                              "G1 X70 Y30\n"
                              "G40\n"
                              "G1 X80 Y40\n"
                              "G0 Z0\n");
    ASSERT_EQ(rc, StopEndOfRange) << m_parser->GetMessageText();
    ASSERT_TRUE(m_preview);
    std::vector<int> tools;
    for (const PathList& l : m_preview->lists)
        tools.push_back(l.toolNumber);
    EXPECT_EQ(tools.back(), 2);
    EXPECT_EQ(tools[tools.size() - 2], 1);
    const PathList& first = m_preview->lists[m_preview->lists.size() - 2];
    const PathList& second = m_preview->lists.back();
    // G0; G1 and both quarter arcs of radius 10 in 5-degree steps (18 each);
    // the chords either side of the S-bend's turning point lie on one line
    // and are drawn as one.
    EXPECT_EQ(RunKinds(first), (std::vector<std::string>{"rapidx1", "feedx36"}));
    // Under compensation the programmed path runs ahead of the offset path the stage holds back.
    EXPECT_EQ(RunKinds(second),
              (std::vector<std::string>{"rapidx1", "programmedx2", "feedx1", "programmedx1", "feedx2", "rapidx1"}));
    // The estimate covers the feed moves at F600 (10 per second) and the rapids.
    EXPECT_GT(m_preview->totalTime, (10 + 2 * 15.70796) / 10.0);
    EXPECT_EQ(m_preview->box.Max(0), 80.0f);
}

namespace {

// A long program that changes what the recorder draws in many ways: arcs in
// two planes, inch and metric blocks, incremental moves, spindle speeds,
// tool changes, moves of no length and rapids.
std::string MixedProgram()
{
    std::string text = "%\nG21 G90 G17\nT1 M6\nS1000 M3\nG0 X0 Y0 Z0\n";
    for (int k = 0; k < 400; ++k) {
        const int x = 10 + k % 7, y = k % 5;
        text += "G1 Z-5 F" + std::to_string(300 + k % 3 * 100) + "\n";
        text += "G1 X" + std::to_string(x) + " Y" + std::to_string(y) + "\n";
        text += "G1 X" + std::to_string(x) + "\n";
        text += "G2 X" + std::to_string(x + 10) + " Y" + std::to_string(y) + " I5 J0\n";
        text += "G3 X" + std::to_string(x) + " Y" + std::to_string(y) + " I-5 J0\n";
        text += "G18 G2 X" + std::to_string(x + 4) + " Z-5 I2 K0\nG17\n";
        text += "S" + std::to_string(k * 10 % 2000) + "\n";
        text += "G20 G1 X0.5 Y0.25\nG21\n";
        text += "G91 G1 X1 Y1\nG90\n";
        text += "G0 Z0\n";
        if (k % 100 == 99)
            text += k % 200 == 99 ? "T2 M6\n" : "T1 M6\n";
    }
    // Back to no tool, as the recording began.
    return text + "T0 M6\n";
}

void ExpectSameRuns(const std::vector<PathRun>& a, const std::vector<PathRun>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].first, b[i].first) << i;
        EXPECT_EQ(a[i].count, b[i].count) << i;
        EXPECT_EQ(a[i].strip, b[i].strip) << i;
        EXPECT_TRUE(a[i].state == b[i].state) << i;
    }
}

void ExpectSameVertices(const std::vector<PathVertex>& a, const std::vector<PathVertex>& b)
{
    ASSERT_EQ(a.size(), b.size());
    if (a.empty()) // an empty list's data may be null, which memcmp must not get
        return;
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(PathVertex)), 0);
}

void ExpectSameBox(const ProgramBox& a, const ProgramBox& b)
{
    EXPECT_EQ(a.Empty(), b.Empty());
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(a.Min(axis), b.Min(axis)) << axis;
        EXPECT_EQ(a.Max(axis), b.Max(axis)) << axis;
    }
}

// The same to the bit: vertices, runs, coarse levels, extents, time, cut and line starts.
void ExpectSamePreview(const Preview& inLine, const Preview& threaded)
{
    ASSERT_EQ(inLine.lists.size(), threaded.lists.size());
    for (size_t i = 0; i < inLine.lists.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inLine.lists[i].toolNumber, threaded.lists[i].toolNumber);
        ExpectSameVertices(inLine.lists[i].Vertices(), threaded.lists[i].Vertices());
        ExpectSameRuns(inLine.lists[i].Runs(), threaded.lists[i].Runs());
    }
    ASSERT_EQ(inLine.coarse.size(), threaded.coarse.size());
    for (size_t i = 0; i < inLine.coarse.size(); ++i) {
        ASSERT_EQ(inLine.coarse[i].size(), threaded.coarse[i].size());
        for (size_t k = 0; k < inLine.coarse[i].size(); ++k) {
            ExpectSameVertices(inLine.coarse[i][k].vertices, threaded.coarse[i][k].vertices);
            ExpectSameRuns(inLine.coarse[i][k].runs, threaded.coarse[i][k].runs);
        }
    }
    ExpectSameBox(inLine.box, threaded.box);
    ExpectSameBox(inLine.drawn, threaded.drawn);
    EXPECT_EQ(inLine.totalTime, threaded.totalTime);
    EXPECT_EQ(inLine.cut, threaded.cut);
    ASSERT_EQ(inLine.lineStarts.Size(), threaded.lineStarts.Size());
    for (int line = 1; line < inLine.lineStarts.Size(); ++line) {
        XyzVector a, b;
        ASSERT_TRUE(inLine.lineStarts.Get(line, a));
        ASSERT_TRUE(threaded.lineStarts.Get(line, b));
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << line;
    }
}

} // namespace

// Records text twice from the same machine and tool table (no tool, at the
// origin): [0] drawn on the interpreter's thread, [1] on the recorder's own.
void ProgramFixtureTest::RecordBothWays(const std::string& text, const PreviewSettings& s,
                                        std::unique_ptr<Preview> (&previews)[2])
{
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const ToolEntries entries(m_context.Tools());
    const int tool = m_machine.GetCurrTool(), place = m_machine.GetCurrToolPlace();
    const double length = m_machine.GetToolLength();
    for (const int threadFrom : {std::numeric_limits<int>::max(), 0}) {
        m_machine.SetCurrPos(AxisVector());
        m_machine.SetCurrTool(tool, place, length);
        m_recorder = std::make_unique<PreviewRecorder>(s, entries, nullptr);
        m_recorder->SetMachineState(&m_machine);
        m_recorder->SetLineCount(lines);
        m_recorder->SetThreadFromLines(threadFrom);
        m_parser = std::make_unique<GCodeParser>();
        m_parser->LoadMainFile(WriteFile(UniqueName("toolpath_threaded") + ".nc", text));
        m_parser->Bind(m_signals, nullptr);
        m_parser->Bind(m_recorder.get(), &m_machine);
        ASSERT_EQ(m_parser->ExecuteProgram("%"), StopEndOfRange) << m_parser->GetMessageText();
        previews[threadFrom == 0 ? 1 : 0] = m_recorder->TakePreview();
        ASSERT_TRUE(previews[threadFrom == 0 ? 1 : 0]);
    }
}

// The drawing taken on the recorder's own thread gives the preview the
// interpreter's thread gives alone, to the bit: on a mill and on an
// engraver (whose colour follows the spindle speed), whole and cut.
TEST_F(ProgramFixtureTest, ThePreviewDrawnOnItsOwnThreadIsTheSameAsDrawnInLine)
{
    AddTool(1);
    AddTool(2);
    const std::string text = MixedProgram();
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const struct {
        const char* name;
        int machineType;
        int cutMode, maxLines;
    } cases[] = {{"mill", 0, 0, 10000000}, {"engraver", 1, 0, 10000000}, {"every k-th line", 0, 2, lines / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s;
        s.defaultFeed = 10;
        s.machineType = c.machineType;
        s.maxS = 2000;
        s.previewCutMode = c.cutMode;
        s.previewMaxLines = c.maxLines;
        std::unique_ptr<Preview> previews[2];
        RecordBothWays(text, s, previews);
        if (HasFatalFailure())
            return;
        const Preview& inLine = *previews[0];
        EXPECT_GE(inLine.lists.size(), 4u);
        EXPECT_GT(inLine.SegmentCount(), 10000u) << "the steps span many blocks";
        EXPECT_GT(inLine.totalTime, 0.0);
        EXPECT_EQ(inLine.cut, c.cutMode != 0);
        ExpectSamePreview(inLine, *previews[1]);
    }
}

// A move goes to the drawing thread without what it shares with the move
// before; what it leaves out must come back to the bit: all nine axes, moves
// on the other axes alone, feeds changed between moves, starts that are not
// the last move's end (after arcs, rapids, offsets and filtered short moves).
TEST_F(ProgramFixtureTest, MovesHandedToTheDrawingThreadArriveWhole)
{
    int names[9];
    for (int i = 0; i < 9; ++i)
        names[i] = FindAxisName(std::string(1, "XYZABCUVW"[i]));
    m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names); });
    // No drum: moves on A and B are drawn as moves, not turned.
    m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.DrumAxis = -1; });
    std::string text = "%\nG21 G90 G17\nG0 X0 Y0 Z0\n";
    for (int k = 0; k < 3000; ++k) {
        const std::string x = std::to_string(k % 9), y = std::to_string(k % 4);
        text += "G1 X" + x + " Y" + y + " F" + std::to_string(6 + k % 5 * 7) + "\n";
        text += "G1 A" + std::to_string(k % 11 * 3) + "\n";
        text += "G1 X" + x + ".5 B" + std::to_string(k % 7) + " C" + std::to_string(k % 13) + "\n";
        text += "G1 U" + std::to_string(k % 5) + " V" + std::to_string(k % 3) + "\nG1 Z-0.125 W" +
                std::to_string(k % 6) + "\n";
        text += "F" + std::to_string(20 + k % 3) + "\n";
        text += "G1 Z-" + std::to_string(k % 3) + "\n";
        text += "G0 Z-0.25\nG1 Z-0.5\n";
        text += "G1 X" + x + "\nG3 X" + x + " Y" + std::to_string(k % 4 + 2) + " I0 J1\nG1 Y" + y + "\n";
        text += "G1 X" + x + ".0001\n";
        if (k % 50 == 0)
            text += "G92 X" + std::to_string(k % 3) + "\nG1 X1 Y1\nG92.1\n";
    }
    const struct {
        const char* name;
        bool filter;
    } cases[] = {{"every move", false}, {"short moves filtered", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s;
        s.defaultFeed = 10;
        s.optFlag = c.filter;
        s.optDist = 0.001;
        std::unique_ptr<Preview> previews[2];
        RecordBothWays(text, s, previews);
        if (HasFatalFailure())
            return;
        EXPECT_GT(previews[0]->SegmentCount(), 30000u) << "the steps span many blocks";
        EXPECT_GT(previews[0]->totalTime, 0.0);
        ExpectSamePreview(*previews[0], *previews[1]);
    }
}
