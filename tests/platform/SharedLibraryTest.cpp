/*
 * Checks run-time loading: a SharedLibrary binds function pointers by name, reports through Usable
 * whether that worked, and keeps an error text for the operator. The cases use libc because the
 * running process already depends on it. The last test applies the same idea to hidapi and to the
 * paths it may be given.
 */
#include "platform/SharedLibrary.h"
#include "platform/HidapiSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(SharedLibraryTest, OpensOnFirstUseAndCallsThroughWhatItBinds)
{
    SharedLibrary libc("libc.so.6");
    pid_t (*getProcessId)() = nullptr;
    libc.Bind(getProcessId, "getpid");
    ASSERT_TRUE(libc.Usable()) << libc.Error();
    ASSERT_NE(getProcessId, nullptr);
    EXPECT_EQ(getProcessId(), getpid());
}

TEST(SharedLibraryTest, AMissingLibraryOrFunctionIsReportedAndNeverBound)
{
    struct Case {
        const char* soname;
        const char* function;
        const char* named; // what the error must name
    };
    for (const Case& c : {Case{"libdoesnotexist-dz.so.7", "getpid", "libdoesnotexist-dz.so.7"},
                          Case{"libc.so.6", "no_such_function_dz", "no_such_function_dz"}}) {
        SharedLibrary library(c.soname);
        // Starts as a non-null dummy that must not be called, so the check for nullptr proves that
        // Bind clears the pointer on failure.
        int (*fn)() = reinterpret_cast<int (*)()>(1);
        library.Bind(fn, c.function);
        EXPECT_EQ(fn, nullptr) << c.soname;
        EXPECT_FALSE(library.Usable()) << c.soname;
        EXPECT_NE(library.Error().find(c.named), std::string::npos) << library.Error();
    }
}

TEST(SharedLibraryTest, TheFirstFailureIsTheOneKept)
{
    SharedLibrary libc("libc.so.6");
    int (*first)() = nullptr;
    int (*found)() = nullptr;
    int (*second)() = nullptr;
    libc.Bind(first, "first_missing_dz");
    // A successful bind between two failures still yields its function, and it does not wipe the
    // error already kept.
    libc.Bind(found, "getpid");
    libc.Bind(second, "second_missing_dz");
    EXPECT_NE(found, nullptr);
    EXPECT_NE(libc.Error().find("first_missing_dz"), std::string::npos) << libc.Error();
}

// hidapi is loaded on the first search; a device nobody has is simply not
// found, and a node that is not hidraw never reaches hidapi, which crashes on it.
TEST(SharedLibraryTest, HandWheelSearchLoadsHidapiAndOpensOnlyHidrawNodes)
{
    HidapiSystem hid;
    EXPECT_TRUE(hid.Enumerate(0xfffe, 0xfffd).empty());
    // The second path begins like a hidraw node but resolves elsewhere, and the third has the
    // right name outside /dev.
    for (const char* path : {"/dev/null", "/dev/hidraw0/../null", "relative/hidraw0"}) {
        std::string error;
        EXPECT_EQ(hid.Open(path, error), nullptr) << path;
        EXPECT_EQ(error, "not a hidraw device") << path;
    }
}
