#pragma once

#include <memory>

class AxisVector;
class ParaFile;
class Transformation;

// The transformation nodes the axis parameters own: the machine root (G53
// frame), the compensation node and the six work nodes G54..G59. The node
// class lives above this library, so the axis parameters hold the nodes
// through this interface; the coordinates side implements it and registers a
// factory with AxisParameters::SetTransformNodeFactory at start.
class TransformNodeSet {
public:
    enum Node {
        MachineNode = 0,      // tag 0
        CompensationNode = 1, // tag -1, stored under "G53"
        FirstWorkNode = 2,    // G54 (tag 1) .. G59 (tag 6)
        NumNodes = 8,
    };

    using Factory = std::unique_ptr<TransformNodeSet> (*)();

    virtual ~TransformNodeSet() = default;

    // A set whose nodes are copies of these (each with its own tag).
    virtual std::unique_ptr<TransformNodeSet> Clone() const = 0;
    // Copies every node of `other` into this set's nodes, which stay in place
    // so that children linked to them keep their parents.
    virtual void Assign(const TransformNodeSet& other) = 0;
    virtual void Read(int node, const char* prefix, ParaFile& file) = 0;
    virtual void Write(int node, const char* prefix, ParaFile& file) const = 0;
    virtual void SetOffset(int node, const AxisVector& offset) = 0;
    virtual Transformation* Get(int node) = 0;
};
