#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class wxWindow;

// Tells the operator (and the log) that files could not be written: they
// keep what they held before, and `consequence` says what became of the
// edits. One box for all the files of one save, titled as the core's
// reports of a failed write are.
void ShowSaveFailure(wxWindow* parent, const std::vector<std::string>& paths, const wxString& consequence);
