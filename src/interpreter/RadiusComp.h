#pragma once

#include <vector>

#include "foundation/AxisVector.h"
#include "foundation/ErrorCode.h"
#include "foundation/XyzVector.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/StateCmd.h"

class GCodeParser;

// Cutter radius compensation (G41 tool left, G42 tool right). Put at the head
// of the chain while active; turns the programmed XY contour into the path of
// the tool centre. One received move is held back (the pending move) because
// its compensated end depends on the corner it makes with the next one.
class RadiusComp : public FrontEnd {
public:
    RadiusComp() = default;
    ~RadiusComp() override = default;

    // side 0 off, 1 left, 2 right, 3 resume the compensation that ended last.
    // chainHead is the interpreter's first-stage pointer; immediate ends at once
    // without a departure move (a pending move is dropped).
    RadiusComp* Start(GCodeParser& parser, int side, FrontEnd** chainHead, double radius, bool immediate);
    bool IsActive() const { return m_side != 0; }
    // Whether the stage was put in front of the chain through that head pointer.
    bool IsInsertedAt(FrontEnd* const* chainHead) const { return m_side != 0 && m_chainHead == chainHead; }

    int GetSide() const { return m_side; }
    int GetState() const { return m_state; }
    double GetRadius() const { return m_radius; }
    double GetCornerThreshold() const { return m_threshold; }

    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override;
    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override;
    // Held behind the pending move, so a command takes effect after the move programmed before it.
    // The wait of a synchronising line does not release them: they stay behind that move.
    void AddCmd(const StateCmd& cmd) override;
    // Commands that move the work coordinates are refused while active (RadiusCompActive).
    // A wait reaches the stage behind; the position read is the programmed end of the last move
    // received, so the interpreter's programmed path goes on where it was.
    void WaitForMachine() override;
    void GetPosition(AxisVector& position) const override;
    MachineType GetMachineType() const override;
    void SetErrorMark(bool on) override;

private:
    struct Move {
        AxisVector target;
        AxisVector programmedEnd;
        XyzVector startDir;
        XyzVector endDir;
        bool arc = false;
        bool clockwise = false;
        XyzVector centre;
        double arcRadius = 0.0;
        double sweep = 0.0;
        double feed = 0.0;
        bool rapid = false;
        bool explicitC = false;
    };

    [[noreturn]] void Fail(ErrorCode code) const;
    XyzVector Offset(const XyzVector& dir) const;
    void AddOffset(AxisVector& p, const XyzVector& dir) const;
    void OffsetArcRadius(Move& m, ErrorCode code) const;
    void Process();
    void ProcessResumed();
    void ResolveCorner();
    void InsideCorner();
    void Refit(Move& m, const XyzVector& e, const XyzVector& s, const XyzVector& d) const;
    void MoveArcEnd(const XyzVector& p);
    void MoveIncomingArcStart(const XyzVector& p);
    void Advance();
    void Emit();
    void FlushHeld();
    void End(bool immediate);

    FrontEnd* m_next = nullptr;
    FrontEnd** m_chainHead = nullptr;
    GCodeParser* m_parser = nullptr;
    int m_side = 0;
    int m_lastSide = 0;
    int m_state = 1;
    double m_radius = 0.0;
    double m_tolerance = 0.0;
    double m_threshold = 0.0;
    bool m_resume = false;
    int m_line = 0;
    AxisVector m_prevEnd;
    AxisVector m_prevProgrammedEnd;
    Move m_in;
    Move m_pend;
    std::vector<StateCmd> m_held;
};
