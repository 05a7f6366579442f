/*
 * Replaces the transformation objects by plain records, so that parameter code can run and be
 * checked without them. Read and Write move one marker per node between its record and a ParaFile,
 * with the prefix keeping the nodes apart in the file. The reads list and the assigns counter log
 * calls for later checks.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/AxisVector.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/TransformNodeSet.h"

// Stands in for the transformation nodes: each node stores one marker value
// under "<prefix>TransFake" and remembers the offset it was given.
class FakeTransformNodeSet : public TransformNodeSet {
public:
    struct FakeNode {
        double marker = 0;
        AxisVector offset;
        // Tells an offset that was set to its default value from one that was not set.
        bool offsetSet = false;
    };

    // The copy constructor takes the reads list and the assigns count along, unlike Assign.
    std::unique_ptr<TransformNodeSet> Clone() const override { return std::make_unique<FakeTransformNodeSet>(*this); }
    void Assign(const TransformNodeSet& other) override
    {
        // The cast is unchecked, so other must be a FakeTransformNodeSet as well. Just the nodes
        // are copied; the call log stays this object's own.
        const auto& o = static_cast<const FakeTransformNodeSet&>(other);
        for (int i = 0; i < NumNodes; ++i)
            nodes[i] = o.nodes[i];
        ++assigns;
    }
    void Read(int node, const char* prefix, ParaFile& file) override
    {
        Parameters::GetDouble(file, std::string(prefix) + "TransFake", nodes[node].marker);
        reads.push_back(std::string(prefix));
    }
    void Write(int node, const char* prefix, ParaFile& file) const override
    {
        Parameters::SetDouble(file, std::string(prefix) + "TransFake", nodes[node].marker);
    }
    void SetOffset(int node, const AxisVector& offset) override
    {
        nodes[node].offset = offset;
        nodes[node].offsetSet = true;
    }
    // There is no transformation behind a node, so code run against this fake has to cope with
    // null.
    Transformation* Get(int) override { return nullptr; }

    FakeNode nodes[NumNodes];
    std::vector<std::string> reads;
    int assigns = 0;
};
