// rmrun as a separate program against the module emulator across a veth pair.

#include "EmulatedModules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Params = std::string(DZ_NCSIM_PARAMS);
const std::string Program = std::string(DZ_TEST_DATA_DIR) + "/rmrun-square.nc";
// Arcs in three planes, a helix, G61 and G64 sections, spindle and coolant.
const std::string Fixture = std::string(DZ_TEST_DATA_DIR) + "/machine-fixture.nc";

class RmrunNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(nullptr, "rmrun"));
        ASSERT_NO_FATAL_FAILURE(m_modules.Start());
    }
    void TearDown() override { m_modules.Destroy(nullptr); }

    // Runs rmrun in the host's namespace: its output lines and exit code.
    int Run(const std::string& module, std::vector<std::string>& lines, const std::string& program = Program)
    {
        ChildProcess rmrun;
        EXPECT_TRUE(rmrun.Start({"ip", "netns", "exec", m_modules.net.HostNs(), DZ_RMRUN, "--if",
                                 m_modules.net.HostIf(), "--module", module, "--vendor", "Acme", "--params", Params,
                                 "--program", program, "--trace", "-"}));
        std::string line;
        while (rmrun.ReadLine(line, 30000))
            lines.push_back(line);
        return rmrun.Stop();
    }

    EmulatedModules m_modules;
};

} // namespace

TEST_F(RmrunNet, RunsAProgramOnTheModuleToItsEnd)
{
    std::vector<std::string> lines;
    EXPECT_EQ(Run(m_modules.controllerMac.ToString(), lines), 0);
    ASSERT_FALSE(lines.empty());
    const std::string& summary = lines.back();
    EXPECT_NE(summary.find("\"result\":\"completed\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"position\":[2.0,3.0,"), std::string::npos) << summary;
    int moves = 0, arcs = 0;
    for (const std::string& l : lines) {
        EXPECT_EQ(l.rfind("{\"", 0), 0u) << "only JSON lines on standard output: " << l;
        moves += l.find("\"kind\":\"G1\"") != std::string::npos;
        arcs += l.find("\"kind\":\"G2\"") != std::string::npos;
    }
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(arcs, 1);
}

TEST_F(RmrunNet, RunsTheFixtureToItsEnd)
{
    std::vector<std::string> lines;
    EXPECT_EQ(Run(m_modules.controllerMac.ToString(), lines, Fixture), 0);
    ASSERT_FALSE(lines.empty());
    const std::string& summary = lines.back();
    EXPECT_NE(summary.find("\"result\":\"completed\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"position\":[80.0,40.0,-5.0,"), std::string::npos) << summary;
    int arcs = 0;
    for (const std::string& l : lines)
        arcs += l.find("\"kind\":\"G2\"") != std::string::npos || l.find("\"kind\":\"G3\"") != std::string::npos;
    EXPECT_EQ(arcs, 4) << "three planes and the helix";
}

TEST_F(RmrunNet, NoModuleAnsweringEndsWithCodeThree)
{
    MacAddress absent = m_modules.controllerMac;
    uint8_t bytes[6];
    absent.CopyTo(bytes);
    bytes[5] = static_cast<uint8_t>(bytes[5] + 7);
    absent.Set(bytes);
    std::vector<std::string> lines;
    EXPECT_EQ(Run(absent.ToString(), lines), 3);
    EXPECT_TRUE(lines.empty()) << lines.front();
}
