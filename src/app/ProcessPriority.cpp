/*
 * Lowers the nice value through a pair of replaceable functions and puts the old value back later.
 * Raise records the previous value only once the setter has succeeded. Restore, which the
 * destructor also runs, acts only on such a record, so a refused or needless Raise leaves nothing
 * to undo.
 */
#include "app/ProcessPriority.h"

#include "foundation/LogMessage.h"

#include <cerrno>
#include <cstring>

#include <sys/resource.h>

ProcessPriority::Nice ProcessPriority::System()
{
    return Nice{[] {
                    errno = 0;
                    return getpriority(PRIO_PROCESS, 0);
                },
                [](int value) { return setpriority(PRIO_PROCESS, 0, value) == 0 ? 0 : errno; }};
}

ProcessPriority::ProcessPriority(Nice nice) : m_nice(std::move(nice))
{}

ProcessPriority::~ProcessPriority()
{
    Restore();
}

bool ProcessPriority::Raise()
{
    const int current = m_nice.get();
    // A smaller nice value is a higher priority: at -10 nothing is set, while 0 goes on to be set
    // to -5.
    if (current <= Raised) {
        LogMessage(LogAlways | LogMessageLevel, "process priority already raised (nice %d)", current);
        return true;
    }
    const int error = m_nice.set(Raised);
    if (error != 0) {
        LogMessage(LogAlways | LogWarning,
                   "process priority not raised, the system does not permit it (nice %d kept): %s", current,
                   std::strerror(error));
        return false;
    }
    m_saved = current;
    m_changed = true;
    LogMessage(LogAlways | LogMessageLevel, "process priority raised (nice %d -> %d)", current, Raised);
    return true;
}

void ProcessPriority::Restore()
{
    if (!m_changed)
        return;
    // Cleared before the attempt: a failed restore is logged once and not tried again by the
    // destructor.
    m_changed = false;
    const int error = m_nice.set(m_saved);
    if (error != 0)
        LogMessage(LogAlways | LogWarning, "process priority not restored (nice %d): %s", m_saved,
                   std::strerror(error));
    else
        LogMessage(LogAlways | LogMessageLevel, "process priority restored (nice %d)", m_saved);
}
