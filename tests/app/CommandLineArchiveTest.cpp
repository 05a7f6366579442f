/*
 * Checks the archive path given at start-up and the folder chosen for the instance lock. The first
 * test installs a memory sink to see what is logged; the second changes environment variables and
 * compares the folder after each change.
 */
#include "app/CommandLineArchive.h"
#include "app/InstanceLockFolder.h"

#include "foundation/Folders.h"
#include "foundation/LogSink.h"
#include "support/MemorySink.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(CommandLineArchive, AnythingUnderThePathCountsAndTheArgumentIsLogged)
{
    TempFolder dir;
    ASSERT_TRUE(dir.Create("dz_arg_"));
    const std::string file = dir.Path() + "/machine.ini";
    std::ofstream(file) << "[ParameterTable]\n";
    MemorySink sink;
    LogSink* previous = LogSink::Install(&sink);

    struct Case {
        std::string path;
        bool exists;
    };
    // A folder counts as well as a file. The last path differs from the file in case alone, so the
    // test needs a case-sensitive file system.
    for (const Case& c : {Case{file, true}, Case{dir.Path(), true}, Case{dir.Path() + "/Machine.ini", false}}) {
        CommandLineArchive archive(c.path);
        EXPECT_TRUE(archive.Given());
        EXPECT_EQ(archive.Check(), c.exists) << c.path;
        EXPECT_TRUE(sink.Contains("argument: " + c.path));
    }
    CommandLineArchive none("");
    EXPECT_FALSE(none.Given());
    // Drops the earlier lines, so what is found below can come just from the check without a path.
    sink.lines.clear();
    EXPECT_FALSE(none.Check());
    EXPECT_TRUE(sink.lines.empty());
    // The sink is a local object and must not stay installed after it is gone.
    LogSink::Install(previous);
}

TEST(InstanceLockFolder, RuntimeFolderFirstThenTheParameterFolder)
{
    SavedEnvironment env({"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"});
    setenv("XDG_CONFIG_HOME", "/tmp/dz_cfg", 1);
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(InstanceLockFolder(), "/run/user/1234/dodizor2");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLockFolder(), Utils::GetConfigFolder());
    // A relative runtime folder is passed over like an unset one.
    setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(InstanceLockFolder(), "/tmp/dz_cfg/dodizor2");
}

} // namespace
