#pragma once

#include "interpreter/ActualPositionSource.h"

class BackEnd;

// The actual machine position of the back-end given at construction; the
// zero vector without one.
class ActiveBackEndPosition final : public ActualPositionSource {
public:
    explicit ActiveBackEndPosition(const BackEnd* backEnd) : m_backEnd(backEnd) {}
    AxisVector GetActualPosition() const override;

private:
    const BackEnd* m_backEnd;
};
