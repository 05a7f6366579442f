#pragma once

#include "coordinates/Transformation.h"
#include "parameters/TransformNodeSet.h"

#include <array>
#include <memory>

// The transformation nodes the axis parameters own: the machine root (tag 0),
// the compensation node (tag -1) and the work nodes G54..G59 (tags 1..6). None
// of them has a parent; the machine states link their own nodes below the
// work nodes.
class TransformationNodes : public TransformNodeSet {
public:
    TransformationNodes();

    std::unique_ptr<TransformNodeSet> Clone() const override;
    void Assign(const TransformNodeSet& other) override;
    void Read(int node, const char* prefix, ParaFile& file) override;
    void Write(int node, const char* prefix, ParaFile& file) const override;
    void SetOffset(int node, const AxisVector& offset) override;
    Transformation* Get(int node) override;
    const Transformation* Get(int node) const;

    // The factory the axis parameters use.
    static std::unique_ptr<TransformNodeSet> Create();

private:
    std::array<Transformation, NumNodes> m_nodes;
};

// Registers the factory with the axis parameters. This happens on its own
// during static initialisation of any program that uses Transformation;
// records constructed before that get their nodes on their next
// EnsureTransformNodes (AxisParameters::Load calls it).
void RegisterTransformationNodeFactory();
// Registers the factory and gives the process-wide record its nodes. Call at
// start, before the parameters are loaded; calling it again does nothing more.
void InstallTransformationNodes();
