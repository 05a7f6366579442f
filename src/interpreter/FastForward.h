#pragma once

#include "foundation/AxisVector.h"
#include "interpreter/FrontEnd.h"

// A chain stage that moves nothing: the interpreter runs through a program up
// to a chosen line as fast as it can, every state command takes effect on the
// machine state at once, and the end of the last move is remembered, so a run
// can start from that line with the modal state and position it has there.
class FastForward : public FrontEnd {
public:
    // tangential: record the knife angle on the C axis after arcs (knife cutters).
    explicit FastForward(bool tangential);
    // The knife setting taken from the general settings.
    FastForward();

    // Where the scan begins: the machine's position (machine coordinates),
    // which stands for every axis no line before the chosen one sets.
    void StartAt(const AxisVector& machine);

    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override;
    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override;
    void SetCornerArc(const XyzVector& point, int motion, int kind) override;
    void AddCmd(const StateCmd& cmd) override;
    void WaitForMachine() override {}
    MachineType GetMachineType() const override { return MachineType::Simulation; }
    // Where the last move ended, so a synchronisation on the way reads the scanned position.
    void GetPosition(AxisVector& position) const override { position = m_endPosition; }

    // Machine coordinates of the end of the last move received.
    void GetEndPosition(AxisVector& position) const { position = m_endPosition; }
    // The highest Z (machine coordinates) any move received went to; false
    // before the first move.
    bool GetHighestZ(double& z) const
    {
        z = m_highestZ;
        return m_moved;
    }
    bool IsTangential() const { return m_tangential; }

private:
    AxisVector ToMachine(const AxisVector& work) const;
    void Moved(const AxisVector& target);

    AxisVector m_endPosition;
    bool m_tangential = false;
    bool m_moved = false;
    double m_highestZ = 0.0;
};
