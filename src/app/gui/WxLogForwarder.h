#pragma once

#include <wx/log.h>

// Sends the toolkit's log records into the program's log, so "log.txt" holds
// both. Lines go straight to the log sink, which serialises writers.
class WxLogForwarder : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override;
};
