#pragma once

#include "widgets/gui/NumberValidator.h"

// A number validator bound to a variable of type T (or to none).
template <class T> class TypedNumberValidator : public NumberValidator {
public:
    TypedNumberValidator(NumberFieldRules::Kind kind, T* value) : NumberValidator(kind), m_value(value) {}

    void SetRange(T minimum, T maximum) { Rules().SetRange(minimum, maximum); }

protected:
    bool HasVariable() const override { return m_value != nullptr; }
    double GetVariable() const override { return static_cast<double>(*m_value); }
    void SetVariable(double value) override { *m_value = static_cast<T>(value); }

private:
    T* m_value;
};
