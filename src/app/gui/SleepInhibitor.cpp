/*
 * Asks logind over the system D-Bus for an inhibitor descriptor and keeps it in m_fd; closing it
 * in the destructor releases the lock. A failed attempt is logged and leaves m_fd at -1, so
 * Acquire can be called again.
 */
#include "app/gui/SleepInhibitor.h"

#include "foundation/LogMessage.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace {

// Takes ownership of the error and frees it; null is allowed and logged as "no answer".
void LogFailure(GError* error)
{
    LogMessage(LogAlways | LogWarning, "cannot keep the PC awake: %s", error ? error->message : "no answer");
    if (error)
        g_error_free(error);
}

} // namespace

SleepInhibitor::~SleepInhibitor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SleepInhibitor::Acquire(const std::string& who, const std::string& why)
{
    if (Held())
        return true;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (bus == nullptr) {
        LogFailure(error);
        return false;
    }
    GUnixFDList* fds = nullptr;
    // Blocks the calling thread, for the call itself at most 5000 ms.
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep:idle", who.c_str(), why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fds, nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        LogFailure(error);
        return false;
    }
    gint32 index = -1;
    // The reply holds only an index into the descriptor list that travels beside it.
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    if (fds != nullptr) {
        // This returns a duplicate, so m_fd stays open after the list is released.
        m_fd = g_unix_fd_list_get(fds, index, &error);
        g_object_unref(fds);
    }
    if (m_fd < 0) {
        LogFailure(error);
        return false;
    }
    LogMessage(LogAlways | LogMessageLevel, "PC kept awake while the program runs");
    return true;
}
