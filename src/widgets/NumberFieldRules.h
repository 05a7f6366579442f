#pragma once

#include <cstdint>
#include <string>

// What a number field accepts, shared by the hex, integer and float entry
// validators: the reading of the whole text at confirmation and the form a
// value is shown in. Nothing typed is filtered or changed; a text that is no
// number of the kind, or one outside the range, is refused by the dialog.
// Texts are wide so that they match the text control's. Works on the
// locale's decimal separator as the C library reports it (LC_NUMERIC).
class NumberFieldRules {
public:
    enum class Kind { Hex, Int, Float };
    enum class Reading { Number, NotANumber, OutOfRange };

    explicit NumberFieldRules(Kind kind);

    Kind GetKind() const { return m_kind; }
    // Integers and hex take the bounds as whole numbers. A hex maximum also
    // sets the digits shown: 8 above 0xFFFF, 4 above 0xFF, else 2.
    void SetRange(double minimum, double maximum);
    void SetMin(double minimum) { m_min = minimum; }
    void SetMax(double maximum);
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    int GetDigits() const { return m_digits; }

    // The text a value is shown as (hex zero-padded, float with '.' and up to
    // nine decimals, "OVFL" beyond 4294967295).
    std::wstring Show(double value) const;
    // A bound of the range as the refusal names it: as Show, but a float
    // exactly (999999999.999, not its nearest double's nine decimals).
    std::wstring ShowBound(double value) const;
    // Whole text as a number of the kind; false when unreadable or beyond
    // the 32-bit range of the integer kinds.
    bool ParseStrict(const std::wstring& text, double* value) const;
    // The whole text (spaces around it aside) as a number of the kind within
    // the range; a whole number beyond 32 bits counts as out of range.
    Reading Read(const std::wstring& text, double* value) const;
    bool IsInRange(double value) const { return m_min <= value && value <= m_max; }

    // The locale's decimal separator as one character ('.' when it has more).
    static wchar_t DecimalSeparator();

private:
    Kind m_kind;
    double m_min = 0;
    double m_max;
    int m_digits = 8;
};
