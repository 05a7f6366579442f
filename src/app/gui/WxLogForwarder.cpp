#include "app/gui/WxLogForwarder.h"

#include "foundation/LogMessage.h"
#include "foundation/LogSink.h"

void WxLogForwarder::DoLogTextAtLevel(wxLogLevel level, const wxString& text)
{
    // Debug and trace records of the toolkit are not for the operator's log.
    if (level > wxLOG_Info)
        return;
    const std::string prefix = level <= wxLOG_Error ? "error: " : (level == wxLOG_Warning ? "warning: " : "");
    LogSink::Emit(FormatLogLine(LocalTimeMillis(), prefix + text.utf8_string()));
}
