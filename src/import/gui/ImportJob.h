#pragma once

#include <wx/string.h>

#include <functional>

class Clock;
class wxWindow;

// Runs the long part of an import on a worker thread while a progress window
// with Abort shows how far it got; the GUI keeps handling events meanwhile.
namespace ImportJob {

// Told by the work how far it is (percent); false once Abort was pressed,
// and the work is then to stop as soon as it can.
using Report = std::function<bool(int percent)>;

// Returns when work has ended: false when Abort was pressed. An exception
// of the work comes back here.
bool Run(wxWindow* parent, Clock& clock, const wxString& message, const std::function<void(const Report&)>& work);

// Called on the worker with every report before it is answered, so a test
// can hold the work at a point it knows; empty: none. Set while no job runs.
void SetReportProbe(std::function<void(int percent)> probe);

} // namespace ImportJob
