/*
 * Owns the fixed set of transformation nodes that the parameter library reaches through its
 * node-set interface. Registration passes Create to that library, which can then make sets without
 * knowing this class. Calls that take a node number check it first: outside the set, reading,
 * writing and setting an offset do nothing, and Get returns null.
 */
#include "coordinates/TransformationNodes.h"

#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"

namespace {

bool InRange(int node)
{
    return node >= 0 && node < TransformNodeSet::NumNodes;
}

} // namespace

void RegisterTransformationNodeFactory()
{
    AxisParameters::SetTransformNodeFactory(&TransformationNodes::Create);
}

TransformationNodes::TransformationNodes()
{
    // Tags: 0 marks the machine root, the work nodes count from 1.
    m_nodes[MachineNode].SetTag(0);
    m_nodes[CompensationNode].SetTag(-1);
    // The first work node gets tag 1, the next 2, and so on.
    for (int k = FirstWorkNode; k < NumNodes; ++k)
        m_nodes[k].SetTag(k - FirstWorkNode + 1);
}

std::unique_ptr<TransformNodeSet> TransformationNodes::Clone() const
{
    // The copy has nodes of its own, so nodes linked below the originals stay with the originals.
    auto copy = std::make_unique<TransformationNodes>();
    copy->Assign(*this);
    return copy;
}

void TransformationNodes::Assign(const TransformNodeSet& other)
{
    // Each node is copied in place (tags stay), so children keep their parents.
    // The interface offers only non-const access; the source is only read.
    auto& source = const_cast<TransformNodeSet&>(other);
    // A null from the source leaves that node as it is.
    for (int k = 0; k < NumNodes; ++k)
        if (const Transformation* t = source.Get(k))
            m_nodes[k] = *t;
}

void TransformationNodes::Read(int node, const char* prefix, ParaFile& file)
{
    if (InRange(node))
        m_nodes[node].Read(prefix, file);
}

void TransformationNodes::Write(int node, const char* prefix, ParaFile& file) const
{
    if (InRange(node))
        m_nodes[node].Write(prefix, file);
}

void TransformationNodes::SetOffset(int node, const AxisVector& offset)
{
    if (InRange(node))
        m_nodes[node].SetOffset(offset);
}

Transformation* TransformationNodes::Get(int node)
{
    return InRange(node) ? &m_nodes[node] : nullptr;
}

const Transformation* TransformationNodes::Get(int node) const
{
    return InRange(node) ? &m_nodes[node] : nullptr;
}

std::unique_ptr<TransformNodeSet> TransformationNodes::Create()
{
    return std::make_unique<TransformationNodes>();
}

void InstallTransformationNodes()
{
    // The factory comes first, because EnsureTransformNodes gets the nodes from it.
    RegisterTransformationNodeFactory();
    TheSettingsStore().EnsureTransformNodes();
}
