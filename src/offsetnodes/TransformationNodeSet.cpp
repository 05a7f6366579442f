/*
 * Holds the coordinate nodes of the axis parameters in a fixed array and reaches them by index. A
 * node's tag belongs to its place in the array, so copying moves node values but not tags. Indexes
 * out of range are ignored, or give null from Get.
 */
#include "offsetnodes/TransformationNodeSet.h"

#include "parameters/AxisParameters.h"

namespace {

bool IsValidNode(int node) { return node >= 0 && node < TransformNodeSet::NumNodes; }

} // namespace

TransformationNodeSet::TransformationNodeSet()
{
    SetTags();
}

// Node assignment does not carry tags over, so the new set has to tag its own nodes.
TransformationNodeSet::TransformationNodeSet(const TransformationNodeSet& other)
{
    for (int i = 0; i < NumNodes; ++i)
        m_nodes[i] = other.m_nodes[i];
    SetTags();
}

// With six work nodes, k runs from 0 to 5 and gives tags 1 to 6.
void TransformationNodeSet::SetTags()
{
    m_nodes[MachineNode].SetTag(0);
    m_nodes[CompensationNode].SetTag(-1);
    for (int k = 0; k < NumNodes - FirstWorkNode; ++k)
        m_nodes[FirstWorkNode + k].SetTag(k + 1);
}

std::unique_ptr<TransformNodeSet> TransformationNodeSet::Clone() const
{
    return std::make_unique<TransformationNodeSet>(*this);
}

// A set of another type, or this set itself, changes nothing and is not reported.
void TransformationNodeSet::Assign(const TransformNodeSet& other)
{
    const auto* source = dynamic_cast<const TransformationNodeSet*>(&other);
    if (!source || source == this)
        return;
    // Node assignment keeps each node's tag and the children linked to it.
    for (int i = 0; i < NumNodes; ++i)
        m_nodes[i] = source->m_nodes[i];
}

void TransformationNodeSet::Read(int node, const char* prefix, ParaFile& file)
{
    if (IsValidNode(node))
        m_nodes[node].Read(prefix, file);
}

void TransformationNodeSet::Write(int node, const char* prefix, ParaFile& file) const
{
    if (IsValidNode(node))
        m_nodes[node].Write(prefix, file);
}

void TransformationNodeSet::SetOffset(int node, const AxisVector& offset)
{
    if (IsValidNode(node))
        m_nodes[node].SetOffset(offset);
}

Transformation* TransformationNodeSet::Get(int node) { return IsValidNode(node) ? &m_nodes[node] : nullptr; }

std::unique_ptr<TransformNodeSet> TransformationNodeSet::Create() { return std::make_unique<TransformationNodeSet>(); }

void InstallTransformationNodes()
{
    // The factory goes in first, so that it is in place when the nodes are requested.
    AxisParameters::SetTransformNodeFactory(&TransformationNodeSet::Create);
    TheAxisParameters.EnsureTransformNodes();
}
