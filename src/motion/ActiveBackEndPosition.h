#pragma once

#include "interpreter/ActualPositionSource.h"

// The actual machine position of the active back-end (BackEnd::GetActive);
// the zero vector while none is active. Register with ActualPositionSource::SetActive.
class ActiveBackEndPosition final : public ActualPositionSource {
public:
    AxisVector GetActualPosition() const override;
};
