/*
 * Parses the leading integer of a wide string by hand, saturating at the int limits.
 */
#include "widgets/StringToInt.h"

#include <climits>
#include <cwctype>

int StringToInt(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    // The negative limit is one larger, 2147483648, which fits long long but not int. Stopping
    // there also keeps value from overflowing on long digit strings.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}
