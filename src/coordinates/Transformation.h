#pragma once

#include "coordinates/TransformOp.h"
#include "coordinates/TransformationView.h"
#include "foundation/AxisVector.h"
#include "foundation/Matrix3.h"
#include "foundation/XyzVector.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class ParaFile;

// One node of the chain that converts between work and machine coordinates.
// A node holds its own operations (rotation, scaling, general matrix), its own
// share of the work offset and an optional parent whose operations and offset
// it includes. Everything a conversion needs is precomputed by Recompute, so
// WorkToMachine/MachineToWork cost one matrix product, one vector sum and,
// with surface mapping, one evaluation of the global surface map; they do not
// allocate.
//
// Nodes take no locks: owners must not change a node while another thread
// converts through it or its children. Such a thread converts through a
// TransformationView copy that the owner publishes.
class Transformation : public TransformationView {
public:
    // Smallest magnitude accepted for a scaling factor.
    static constexpr double MinScaleFactor = 1e-9;

    Transformation() = default;
    // Copies like operator=; the copy gets its own tag (-1).
    Transformation(const Transformation& other);
    virtual ~Transformation();

    // Copies parent link, operations, own offset and rotation angle, then
    // recomputes. The tag is not copied. A copy that would make this node its
    // own ancestor is refused and changes nothing.
    Transformation& operator=(const Transformation& source);
    // As operator=, but linked below parent instead of the source's parent,
    // whose node is never touched: for a copy of a chain made on another
    // thread. A parent that is this node or one of its descendants is
    // refused and nothing changes.
    bool CopyBelow(const Transformation& source, Transformation* parent);

    // G51: replaces the scaling. Refuses (false, nothing changes) a factor
    // that is not finite or whose magnitude is below MinScaleFactor, since its
    // inverse would not be finite.
    bool SetScaling(double sx, double sy, double sz, const XyzVector& centre);
    // G50: removes the first scaling.
    void ClearScaling();
    // G68: replaces the rotation in plane 0 (about X), 1 (about Y) or 2 (about
    // Z). Any other plane, or a non-finite angle or centre: false, nothing
    // changes.
    bool SetRotation(int plane, double degrees, const XyzVector& centre);
    // G69: removes every rotation.
    void ClearRotation();
    // Stores the axis compensation matrix in front of the other operations
    // and recomputes this node and every node below it. A matrix with
    // non-finite entries or a determinant below 1e-9 in magnitude is refused
    // and the previous one stays. Returns the stored matrix.
    const Matrix3& SetMatrix(const Matrix3& m);
    // The compensation matrix, or the identity when there is none.
    Matrix3 GetMatrix() const;
    // Removes every operation.
    void Clear();

    // Sets the own offset so that the chain's total offset equals absolute.
    void SetOffset(const AxisVector& absolute);
    // Own offset plus the parent's total offset.
    AxisVector GetTotalOffset() const;
    // One axis of it, summed in the same order; axis 0 to 8. Read per axis
    // word: the sum is kept until any node changes.
    double GetTotalOffset(int axis) const
    {
        const uint64_t seen = s_changes.load(std::memory_order_acquire);
        if (m_totalAt.load(std::memory_order_acquire) == seen)
            return m_total[static_cast<size_t>(axis)].load(std::memory_order_relaxed);
        return SumTotalOffset(axis, seen);
    }
    // Links the parent (null allowed) and recomputes. A parent that is this
    // node or one of its descendants is refused and nothing changes.
    bool SetParent(Transformation* parent);
    Transformation* GetParent() const { return m_parent; }
    // Switches the global surface map and the flag of this node and its
    // ancestors.
    void SetMapping(bool on);
    // Rebuilds every derived member from the operations of the chain; at once
    // when no node anywhere has changed since this node's last rebuild.
    // Whether it rebuilt.
    bool Recompute();

    int32_t GetTag() const { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }

    // Stores the node under a three-character key prefix ("G53".."G59").
    // Only the in-memory file changes.
    void Write(const char* prefix, ParaFile& file) const;
    // Restores the node from the same keys; the flags, scale and own rotation
    // angle are derived from the stored operations.
    void Read(const char* prefix, ParaFile& file);

    // Read access for tests and displays.
    const std::vector<TransformOp>& GetOps() const { return m_ops; }
    const AxisVector& GetOwnOffset() const { return m_ownOffset; }

private:
    // Rebuilds this node's derived members after its ancestors'.
    void RecomputeChain();
    // Marks that some node changed an input of a rebuild (or a derived member).
    static void Changed();
    // GetTotalOffset's walk up the chain, kept as summed at the count seen.
    double SumTotalOffset(int axis, uint64_t seen) const;
    // Changes to any node, counted after each change: a rebuild that saw the
    // same count saw the same inputs, so it would write nothing.
    static inline std::atomic<uint64_t> s_changes{0};
    // RecomputeChain on this node and then on every descendant.
    void RecomputeSubtree();
    bool IsAncestorOrSelf(const Transformation* node) const;
    void Link(Transformation* parent);
    void Unlink();

    Transformation* m_parent = nullptr;
    std::vector<TransformOp> m_ops;
    AxisVector m_ownOffset;
    double m_ownRotationAngle = 0.0;
    int32_t m_tag = -1;
    // Nodes whose parent is this node, so that a change that takes effect at
    // once (SetMatrix) reaches them, and so that they are detached when this
    // node goes away.
    std::vector<Transformation*> m_children;
    // The count of changes at this node's last rebuild by Recompute.
    std::atomic<uint64_t> m_rebuiltAt{~uint64_t{0}};
    // The total offset and the count of changes it was summed at. Readers on
    // several threads may fill it at once, with the same sums: atomic.
    mutable std::atomic<uint64_t> m_totalAt{~uint64_t{0}};
    mutable std::array<std::atomic<double>, AxisVector::Size> m_total{};
};
