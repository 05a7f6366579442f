#pragma once

#include <wx/string.h>

#include <string>

class wxWindow;

// Before a file the operator did not pick in a file chooser is replaced:
// true when nothing is at path yet (not even a dangling link), or the
// operator answered Yes to "The file ... exists already" (titled caption).
bool MayReplaceFile(wxWindow* parent, const std::string& path, const wxString& caption);
