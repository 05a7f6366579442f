#include "interpreter/ExecutionFixture.h"

#include "toolpath/PreviewRecorder.h"
#include "toolpath/SegmentStyle.h"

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
