#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"
#include "interpreter/FrontEnd.h"
#include "toolpath/LineKind.h"
#include "toolpath/MachiningTime.h"
#include "toolpath/PathVertex.h"
#include "toolpath/Preview.h"
#include "toolpath/PreviewCutOff.h"
#include "toolpath/PreviewSettings.h"
#include "toolpath/RotaryDisplay.h"
#include "toolpath/ToolEntries.h"

class ActualPositionSource;
class AxisMapping;
class AxisParameters;

// The last stage of the preview chain: turns every move of an interpreted
// program into line segments in machine coordinates, one list per tool,
// and keeps the time estimate, the part's extents and the line starts. It
// touches no graphics, so a rebuild can run it on a worker; the finished
// preview is taken in one piece.
//
// The calls of the interpreter's thread only work out where the tool goes
// (what the interpreter reads back); what is drawn and timed is handed on
// as steps, in order. A long program's steps are taken by a thread of the
// recorder's own, beside the interpreter; a short one's at once. Either
// way the preview is the same.
class PreviewRecorder : public FrontEnd {
public:
    // actual: the start position of a recording; may be null (origin).
    PreviewRecorder(const PreviewSettings& settings, ToolEntries tools, const ActualPositionSource* actual);

    void StartProgram(const std::string& programName) override;
    void EndProgram() override;
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override;
    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override;
    void SetErrorMark(bool on) override;
    void SyncProgrammedPath() override { m_lastProgrammedPos = m_lastWorkPos; }
    void AddProgrammedLine(const AxisVector& target) override;
    void AddProgrammedArc(const AxisVector& target, const XyzVector& centre, int plane, bool clockwise) override;
    void AddCmd(const StateCmd& cmd) override;
    void SetLine(int line) override;
    void GetPosition(AxisVector& position) const override { position = m_lastMachinePos; }

    // Selects the tool's entry; while recording, a different tool opens a new list.
    void ToolChange(int tool);
    // Number of program lines, for the cut-off modes; before the interpreter runs.
    void SetLineCount(int lines)
    {
        m_cutOff.SetLineCount(lines);
        m_lineCount = lines;
    }
    // Recordings of at least this many program lines draw on a thread of
    // their own; 0 for every recording.
    void SetThreadFromLines(int lines) { m_threadFromLines = lines; }
    static constexpr int ThreadFromLines = 20000;

    ~PreviewRecorder() override;
    PreviewRecorder(const PreviewRecorder&) = delete;
    PreviewRecorder& operator=(const PreviewRecorder&) = delete;

    bool IsRecording() const { return m_recording; }
    // Both complete once the recording has ended.
    double GetTotalTime() const { return m_draw.time.Total(); }
    int UntimedMoves() const { return m_draw.time.Untimed(); }
    int CurrentToolIndex() const { return m_currentToolIndex; }
    const float* EngraveColour() const { return m_engraveColour; }
    // The preview of the last finished recording; null before one finished.
    std::unique_ptr<Preview> TakePreview() { return std::move(m_done); }

private:
    // One step of the drawing side, in program order.
    struct Step {
        enum class Type : uint8_t { Move, Segment, LineStart, Box, ArcTime, Chord, Style, OpenList };
        Type type = Type::Segment;
        LineKind kind = LineKind::Feed;
        bool flag = false;  // Move, Segment: drawn (not cut); Style: limit violation
        bool timed = false; // Move: a segment of some length
        bool box = false;   // Move: its end goes into the extents
        int number = 0;     // LineStart: line; OpenList: tool index
        float green = 0.0f;
        double feed = 0.0;
        double value = 0.0; // an arc's length
        AxisVector p, q;
    };
    // The steps handed to the drawing thread, as records: a plain move of
    // the usual kind in a few bytes (see PostMove), any other step whole.
    struct Block {
        std::vector<unsigned char> bytes; // BlockBytes long
        size_t used = 0;
    };
    static constexpr size_t BlockBytes = 128 * 1024;
    static constexpr size_t BlocksAhead = 8;

    void Post(const Step& step);
    // A Move step, as Post(step) would take it.
    void PostMove(int number, LineKind kind, double feed, bool timed, bool drawn, bool box, const AxisVector& from,
                  const AxisVector& to);
    // Room for the longest record in the block being written; false when
    // the drawing has failed and the step is to be dropped.
    bool MakeRoom();
    void ApplyBlock(const Block& block);
    // The start of the current line at a machine point, for the drawing side.
    void PostLineStart(const AxisVector& at);
    void Apply(const Step& step);
    // The drawing side of a Move step.
    void ApplyMove(int number, LineKind kind, double feed, bool timed, bool drawn, bool box, const AxisVector& from,
                   const AxisVector& to);
    void StartDrawingThread();
    // Hands the last steps over and waits for the thread; rethrows what failed there.
    void FinishDrawingThread();
    void DrawingThread();
    void PostStyle();

    AxisVector WorkToMachine(const AxisVector& work) const;
    AxisVector MachineToWork(const AxisVector& machine) const;
    void StorePosition(const AxisVector& work);
    LineKind FeedKind(bool arc) const;
    // from/to in machine coordinates.
    // False when the cut-off left the segment out of the drawing.
    bool DrawSegment(const AxisVector& from, const AxisVector& to, LineKind kind);
    // The drawing side of a segment.
    void ApplySegment(const AxisVector& from, const AxisVector& to, LineKind kind, double feed, bool drawn);
    // In work coordinates; true when the short-move filter skipped it.
    bool DrawArc(const AxisVector& from, const XyzVector& centre, const AxisVector& to, int plane, bool clockwise,
                 LineKind kind);
    void Emit(const AxisVector& from, const AxisVector& to, LineKind kind);
    void PostChord(const AxisVector& from, const AxisVector& to, LineKind kind);
    // One chord of an arc: drawn, and its end taken into the extents.
    void EmitArcStep(const AxisVector& from, const AxisVector& to, LineKind kind);
    PathVertex Vertex(double x, double y, double z) const;
    void SetLineNormal(const PathVertex& a, const PathVertex& b, PathVertex& n);
    AxisVector Turned(const AxisVector& machine);
    void DrawHomingMoves(int mask);
    void OpenList(int toolIndex);
    PathList* CurrentList();

    PreviewSettings m_settings;
    ToolEntries m_tools;
    const ActualPositionSource* m_actual;
    std::shared_ptr<const AxisParameters> m_axes;
    std::shared_ptr<const AxisMapping> m_mapping;

    std::unique_ptr<Preview> m_preview;
    std::unique_ptr<Preview> m_done;
    bool m_recording = false;
    int m_currentToolIndex = 0;
    int m_lastListToolIndex = 0;
    int m_savedToolIndex = 0;
    double m_currentFeed = 0.0;
    double m_feedLetter = 0.0; // the F in force; NaN until the run sets one
    AxisVector m_lastMachinePos;
    AxisVector m_lastWorkPos;
    AxisVector m_lastProgrammedPos;
    bool m_limitViolation = false;
    float m_engraveColour[3] = {0.0f, 1.0f, 0.0f};
    PreviewCutOff m_cutOff;
    int m_lineCount = 0;
    RotaryDisplay m_rotary;

    int m_threadFromLines = ThreadFromLines;
    Block m_block;        // the steps being written
    std::thread m_thread; // runs while a threaded recording does
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Block> m_full;  // handed over, oldest first
    std::vector<Block> m_empty; // for the writer to reuse
    // The end and feed of the last move written; the next move's start and
    // feed are left out when they are the same.
    AxisVector m_sentEnd;
    double m_sentFeed = 0.0;
    bool m_lastHandedOver = false;
    bool m_stop = false; // the recording was dropped: the thread ends at once
    std::exception_ptr m_failure;

    // What only the drawing side writes, on cache lines of its own: the
    // interpreter's thread must not share a line it writes for every move.
    struct alignas(64) Drawing {
        MachiningTime time{0.0};
        float lastNormal[2] = {1.0f, 0.0f};
        bool violation = false; // the look, as the steps set it
        float colour[3] = {0.0f, 1.0f, 0.0f};
        // What m_sentEnd and m_sentFeed were when the last move was read.
        AxisVector readEnd;
        double readFeed = 0.0;
    };
    Drawing m_draw;
    char m_drawEnd[64] = {};
};
