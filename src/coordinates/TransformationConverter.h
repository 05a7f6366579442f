#pragma once

#include "coordinates/Transformation.h"
#include "foundation/WorkToMachineConverter.h"

// Lets code below this library (the arc bounding box) convert through a
// transformation node. The node must outlive the adapter.
class TransformationConverter : public WorkToMachineConverter {
public:
    explicit TransformationConverter(const Transformation& transformation) : transformation_(transformation) {}

    AxisVector WorkToMachine(const AxisVector& work) const override { return transformation_.WorkToMachine(work); }
    bool IsRotated() const override { return transformation_.IsRotated(); }
    bool IsDistorted() const override { return transformation_.IsDistorted(); }

private:
    const Transformation& transformation_;
};
