#pragma once

#include <cstdint>
#include <string>

// What a number field accepts, shared by the hex, integer and float entry
// validators: the key filter, the clamp when the field is left and the
// strict reading at confirmation. Texts are wide so that positions match the
// text control's character positions. Works on the locale's decimal
// separator as the C library reports it (LC_NUMERIC).
class NumberFieldRules {
public:
    enum class Kind { Hex, Int, Float };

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
    // Whole text as a number of the kind; false when unreadable or beyond
    // the 32-bit range of the integer kinds.
    bool ParseStrict(const std::wstring& text, double* value) const;
    // 0 for an unreadable text.
    double ParseLenient(const std::wstring& text) const;
    // In range, or a prefix that typing can still make one: 0..max for a
    // positive minimum, min..0 for a negative maximum.
    bool IsInRange(double value) const;

    // Whether the character typed at pos (selection already removed) keeps
    // the text on its way to a number in range.
    bool IsCharAcceptable(const std::wstring& text, long pos, wchar_t ch) const;
    // The text the field shows after the focus leaves it: the lenient value
    // clamped into the range, in the shown form.
    std::wstring Clamped(const std::wstring& text) const;

    // The text and caret as they are just before a typed character goes in:
    // a selection [from, to) is removed first.
    static void RemoveSelection(std::wstring& text, long& pos, long from, long to);
    // True for keys the filter lets through unchecked: no character, control
    // characters and Delete.
    static bool IsUncheckedKey(wchar_t ch) { return ch == 0 || ch < 32 || ch == 127; }
    // The locale's decimal separator as one character ('.' when it has more).
    static wchar_t DecimalSeparator();

private:
    bool IsDigit(wchar_t ch) const;

    Kind m_kind;
    double m_min = 0;
    double m_max;
    int m_digits = 8;
};
