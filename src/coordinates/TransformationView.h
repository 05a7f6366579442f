#pragma once

#include "foundation/AxisVector.h"
#include "foundation/Matrix3.h"

// What a conversion between work and machine coordinates needs of a node of
// the transformation chain, with no link to the chain itself. A plain value:
// a copy taken under a lock is a consistent picture of the node that another
// thread may keep converting through while the node's owner changes it.
class TransformationView {
public:
    AxisVector WorkToMachine(const AxisVector& work) const;
    // X, Y and Z of WorkToMachine(work), for what needs no other axis. Inline
    // when the node only shifts: the soft limits convert every move's target.
    void WorkToMachineXyz(const AxisVector& work, double xyz[3]) const
    {
        if (!m_unitMatrix || m_surfaceMapped) {
            TransformXyz(work, xyz);
            return;
        }
        for (int i = 0; i < 3; ++i)
            xyz[i] = work[i] + m_combinedOffset[i];
    }
    AxisVector MachineToWork(const AxisVector& machine) const;
    // A direction angle (degrees) in the work XY plane to the machine XY plane.
    double TransformAngle(double degrees) const;
    // The matrix and offset of WorkToMachine for X, Y and Z, in the form
    // WorkToMachineConverter::AffineXyz describes; false with surface mapping.
    bool AffineXyz(double map[12]) const;

    bool IsActive() const { return m_hasOperations || m_surfaceMapped; }
    bool IsDistorted() const { return m_distorted || m_surfaceMapped; }
    bool IsRotated() const { return m_rotated; }
    bool IsTilted() const { return m_tilted; }
    bool IsScaled() const { return m_scaled; }
    bool IsSurfaceMapped() const { return m_surfaceMapped; }
    double GetScale() const { return m_scale; }
    const AxisVector& GetCombinedOffset() const { return m_combinedOffset; }
    double GetTotalRotationAngle() const { return m_totalRotationAngle; }

    bool operator==(const TransformationView& other) const = default;

protected:
    AxisVector m_combinedOffset;
    Matrix3 m_forward;
    Matrix3 m_inverse;
    double m_scale = 1.0;
    double m_totalRotationAngle = 0.0;
    bool m_distorted = false;
    bool m_rotated = false;
    bool m_tilted = false;
    bool m_scaled = false;
    bool m_surfaceMapped = false;
    bool m_hasOperations = false;
    // m_forward is the unit matrix: nearly always, and then a point needs no product.
    bool m_unitMatrix = true;

private:
    void TransformXyz(const AxisVector& work, double xyz[3]) const;
};
