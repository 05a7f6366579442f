#pragma once

#include <memory>
#include <string>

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
class PreviewRecorder : public FrontEnd {
public:
    // actual: the start position of a recording; may be null (origin).
    PreviewRecorder(const PreviewSettings& settings, ToolEntries tools, const ActualPositionSource* actual);

    void StartProgram(const std::string& programName) override;
    void EndProgram() override;
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override;
    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override;
    void SetErrorMark(bool on) override { m_limitViolation = on; }
    void SyncProgrammedPath() override { m_lastProgrammedPos = m_lastWorkPos; }
    void AddProgrammedLine(const AxisVector& target) override;
    void AddProgrammedArc(const AxisVector& target, const XyzVector& centre, int plane, bool clockwise) override;
    void AddCmd(const StateCmd& cmd) override;
    void GetPosition(AxisVector& position) const override { position = m_lastMachinePos; }

    // Selects the tool's entry; while recording, a different tool opens a new list.
    void ToolChange(int tool);
    // Number of program lines, for the cut-off modes; before the interpreter runs.
    void SetLineCount(int lines)
    {
        m_cutOff.SetLineCount(lines);
        m_lineCount = lines;
    }
    void SetToolOffset(const XyzVector& v) { m_toolVector = v; }

    bool IsRecording() const { return m_recording; }
    double GetTotalTime() const { return m_time.Total(); }
    int UntimedMoves() const { return m_time.Untimed(); }
    int CurrentToolIndex() const { return m_currentToolIndex; }
    const float* EngraveColour() const { return m_engraveColour; }
    // The preview of the last finished recording; null before one finished.
    std::unique_ptr<Preview> TakePreview() { return std::move(m_done); }

private:
    AxisVector WorkToMachine(const AxisVector& work) const;
    AxisVector MachineToWork(const AxisVector& machine) const;
    void StorePosition(const AxisVector& work);
    LineKind FeedKind(bool arc) const;
    // from/to in machine coordinates.
    // False when the cut-off left the segment out of the drawing.
    bool DrawSegment(const AxisVector& from, const AxisVector& to, LineKind kind);
    // In work coordinates; true when the short-move filter skipped it.
    bool DrawArc(const AxisVector& from, const XyzVector& centre, const AxisVector& to, int plane, bool clockwise,
                 LineKind kind);
    void Emit(const AxisVector& from, const AxisVector& to, LineKind kind);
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
    AxisVector m_lastMachinePos;
    AxisVector m_lastWorkPos;
    AxisVector m_lastProgrammedPos;
    XyzVector m_toolVector{0.0, 0.0, 1.0};
    bool m_limitViolation = false;
    float m_engraveColour[3] = {0.0f, 1.0f, 0.0f};
    float m_lastNormal[2] = {1.0f, 0.0f};
    MachiningTime m_time{0.0};
    PreviewCutOff m_cutOff;
    int m_lineCount = 0;
    RotaryDisplay m_rotary;
};
