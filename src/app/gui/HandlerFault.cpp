/*
 * Turns a caught exception into a log entry, a machine stop and a message box, in that order. The
 * log and the stop are repeated for every fault, the box only when none is already open.
 */
#include "app/gui/HandlerFault.h"

#include "foundation/LogMessage.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <exception>
#include <new>

HandlerFault::HandlerFault(std::function<void()> stopMachine, std::function<wxWindow*()> parent)
    : m_stopMachine(std::move(stopMachine)), m_parent(std::move(parent))
{}

std::string HandlerFault::Describe()
{
    try {
        // Rethrows the exception being handled so that its type picks the text; with none in
        // flight this ends in std::terminate.
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

bool HandlerFault::OnCaught()
{
    const std::string what = Describe();
    LogMessage(LogAlways | LogError, "unexpected error in an event handler: %s", what.c_str());
    // Stopping first: the failed handler may have left a move half-commanded.
    if (m_stopMachine) {
        // A throw from the stop must not leave here, or the operator would get no message.
        try {
            m_stopMachine();
        } catch (...) {
            LogMessage(LogAlways | LogError, "%s", "stopping the machine after the error failed");
        }
    }
    // An error while the box is up (a timer handler failing again) is only logged.
    if (m_reporting)
        return true;
    // Set before the box, whose own event loop can run handlers that fail and come back here.
    m_reporting = true;
    wxMessageBox(wxString::Format(_("An unexpected error occurred: %s\nThe machine was stopped. The last action may "
                                    "not have been completed; save your work and restart the program."),
                                  wxString::FromUTF8(what)),
                 _("Unexpected Error"), wxOK | wxICON_ERROR, m_parent ? m_parent() : nullptr);
    m_reporting = false;
    return true;
}
