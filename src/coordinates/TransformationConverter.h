#pragma once

#include "coordinates/Transformation.h"
#include "foundation/WorkToMachineConverter.h"

// Lets code below this library (the arc bounding box) convert through a
// transformation node. The node must outlive the adapter.
class TransformationConverter : public WorkToMachineConverter {
public:
    explicit TransformationConverter(const Transformation& transformation) : m_transformation(transformation) {}

    AxisVector WorkToMachine(const AxisVector& work) const override { return m_transformation.WorkToMachine(work); }
    bool IsRotated() const override { return m_transformation.IsRotated(); }
    bool IsDistorted() const override { return m_transformation.IsDistorted(); }
    bool AffineXyz(double map[12]) const override { return m_transformation.AffineXyz(map); }

private:
    const Transformation& m_transformation;
};
