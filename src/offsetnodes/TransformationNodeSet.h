#pragma once

#include <memory>

#include "coordinates/Transformation.h"
#include "parameters/TransformNodeSet.h"

// The eight nodes the axis parameters own, as real transformation nodes:
// machine root (tag 0), compensation node (tag -1), work nodes G54..G59
// (tags 1..6).
class TransformationNodeSet : public TransformNodeSet {
public:
    TransformationNodeSet();
    TransformationNodeSet(const TransformationNodeSet& other);
    TransformationNodeSet& operator=(const TransformationNodeSet&) = delete;

    std::unique_ptr<TransformNodeSet> Clone() const override;
    void Assign(const TransformNodeSet& other) override;
    void Read(int node, const char* prefix, ParaFile& file) override;
    void Write(int node, const char* prefix, ParaFile& file) const override;
    void SetOffset(int node, const AxisVector& offset) override;
    Transformation* Get(int node) override;

    static std::unique_ptr<TransformNodeSet> Create();

private:
    void SetTags();

    Transformation m_nodes[NumNodes];
};

// Registers the node factory with the axis parameters and gives the global
// record its nodes. Called once at start, before the stored data is loaded.
void InstallTransformationNodes();
