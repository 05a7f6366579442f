/*
 * Turns CheckBreak calls into window updates, and a pressed Abort into an exception that unwinds
 * the operation.
 */
#include "widgets/gui/ProgressUpdate.h"

#include "foundation/Error_t.h"

#include <wx/thread.h>

ProgressUpdate::ProgressUpdate(int maximum, wxWindow* owner, Clock& clock)
    : ProgressDialog(owner, clock), m_maximum(maximum)
{
    SetRange(maximum);
    Show(true);
    Update();
}

int ProgressUpdate::CheckBreak(int value)
{
    if (value > m_maximum)
        return 0;
    if (wxThread::IsMain()) {
        if (!UpdateProgress(value))
            throw Error_t(ErrorCode::UserBreak);
    } else {
        if (IsAborted())
            throw Error_t(ErrorCode::UserBreak);
        // Controls may be touched on the GUI thread only, so a worker just queues the value and
        // goes on.
        CallAfter([this, value] { ShowProgress(value); });
    }
    m_position.store(value);
    return 0;
}
