#pragma once

#include <wx/string.h>
#include <wx/translation.h>

// The catalogue's text for a literal with characters beyond ASCII (a degree
// sign, a micro sign). `_()` reads its literal in the C library's encoding:
// without a UTF-8 locale such a text, and its lookup, would come out empty.
inline wxString TrUtf8(const char* english)
{
    return wxGetTranslation(wxString::FromUTF8(english));
}
