// Where the controller looks for its raw-network helper, and how a missing
// one is named to the operator.

#include "platform/RawSocketHelper.h"
#include "platform/RawSocketProtocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(RawSocketHelperTest, AMissingInstalledHelperIsNamedByItsPlainPath)
{
    RawSocketHelper::SetPath("");
    // No helper stands beside this program: the installed place is the one named.
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_FALSE(fs::exists(folder / RawSocketProtocol::kHelperName));
    const std::string expected = (folder.parent_path() / "lib/dodizor2" / RawSocketProtocol::kHelperName).string();
    ASSERT_FALSE(fs::exists(expected));

    EXPECT_EQ(RawSocketHelper::Path(), expected);
    std::string error;
    EXPECT_FALSE(RawSocketHelper::Probe(&error));
    EXPECT_NE(error.find("the raw network helper " + expected + " is not installed"), std::string::npos) << error;
    EXPECT_EQ(error.find("/../"), std::string::npos) << error;
}

} // namespace
