#pragma once

#include "foundation/AxisVector.h"

#include <optional>

class Transformation;

// The arithmetic of the coordinate entry: the work offset that makes one
// axis of the read-out show an entered value at the current machine
// position, the other axes keeping their readings.
namespace CoordinateEntry {

// The right that allows setting a coordinate by entry.
inline constexpr int RequiredRight = 65312192;

// The entry opens only with the right, while no program runs and not while
// G53 (offset 0) is current.
bool MayOpen(bool hasRight, bool programRunning, int currentOffset);

// The new total offset for `channel` at machine position `machine` under
// `transformation`; `inchLinear`: the value is in inches (a linear axis on
// an inch read-out). Nothing for a channel the vector does not have.
std::optional<AxisVector> NewOffset(const Transformation& transformation, const AxisVector& machine, int channel,
                                    double value, bool relative, bool inchLinear);

} // namespace CoordinateEntry
