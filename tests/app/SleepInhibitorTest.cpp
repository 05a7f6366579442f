/*
 * Points the system bus address at a socket that does not exist, so acquiring the inhibitor has to
 * fail and leave its reason in the captured log.
 */
#include "app/gui/SleepInhibitor.h"

#include "foundation/LogSink.h"
#include "support/MemorySink.h"
#include "support/SavedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SleepInhibitor, WithoutASystemBusTheFailureIsLoggedAndNothingIsHeld)
{
    SavedEnvironment env({"DBUS_SYSTEM_BUS_ADDRESS"});
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/dz_system_bus", 1);
    MemorySink sink;
    LogSink* previous = LogSink::Install(&sink);
    SleepInhibitor inhibitor;
    EXPECT_FALSE(inhibitor.Acquire("Dodizor2", "test"));
    EXPECT_FALSE(inhibitor.Held());
    // The sink is a local, so it is uninstalled before it goes out of scope.
    LogSink::Install(previous);
    EXPECT_TRUE(sink.Contains("cannot keep the PC awake: "));
}

} // namespace
