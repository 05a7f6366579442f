#include "app/SystemAdvisor.h"

#include "foundation/LogSink.h"
#include "support/MemorySink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            files[e.path().string()] = text.str();
        }
    return files;
}

class SystemAdvisorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.Create("dz_sys_"));
        m_previous = LogSink::Install(&sink);
    }
    void TearDown() override { LogSink::Install(m_previous); }

    void Governor(const std::string& cpu, const std::string& governor)
    {
        fs::path dir = fs::path(m_root.Path()) / "devices/system/cpu" / cpu / "cpufreq";
        fs::create_directories(dir);
        std::ofstream(dir / "scaling_governor") << governor << "\n";
    }
    const std::string& Root() const { return m_root.Path(); }

    MemorySink sink;

private:
    TempFolder m_root;
    LogSink* m_previous = nullptr;
};

TEST_F(SystemAdvisorTest, NamesSlowGovernorsAndMissingRightsAndChangesNothing)
{
    Governor("cpu0", "powersave");
    Governor("cpu1", "performance");
    Governor("cpu2", "schedutil");
    Governor("cpufreq", "powersave"); // not a processor
    const auto before = Snapshot(Root());

    SystemAdvisor advisor(Root(), SystemAdvisor::Facts{0, false, false});
    const auto advice = advisor.Advise();
    ASSERT_EQ(advice.size(), 3u);
    EXPECT_NE(advice[0].find("cpu0 (powersave), cpu2 (schedutil)"), std::string::npos) << advice[0];
    EXPECT_EQ(advice[0].find("cpu1"), std::string::npos);
    EXPECT_EQ(advice[0].find("cpufreq"), std::string::npos);
    EXPECT_NE(advice[1].find("RLIMIT_RTPRIO"), std::string::npos);
    EXPECT_NE(advice[2].find("CAP_NET_RAW"), std::string::npos);
    for (const std::string& line : advice)
        EXPECT_TRUE(sink.Contains("PC advice: " + line));

    advisor.Restore();
    EXPECT_EQ(Snapshot(Root()), before);
}

TEST_F(SystemAdvisorTest, WellSetUpMachineGetsNoAdvice)
{
    Governor("cpu0", "performance");
    struct Case {
        SystemAdvisor::Facts facts;
    };
    for (Case c : {Case{{50, false, true}}, Case{{0, true, true}}}) {
        SystemAdvisor advisor(Root(), c.facts);
        EXPECT_TRUE(advisor.Advise().empty());
    }
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(SystemAdvisorTest, ReadsCapabilitiesFromTheStatusText)
{
    const std::string status = Root() + "/status";
    // Bits 13 (raw network) and 23 (nice).
    std::ofstream(status) << "Name:\tx\nCapEff:\t0000000000802000\n";
    SystemAdvisor::Facts facts = SystemAdvisor::ReadFacts(status);
    EXPECT_TRUE(facts.canUseRawNetwork);
    EXPECT_TRUE(facts.canRaisePriority);
    std::ofstream(status) << "CapEff:\t0000000000002000\n";
    facts = SystemAdvisor::ReadFacts(status);
    EXPECT_TRUE(facts.canUseRawNetwork);
    EXPECT_FALSE(facts.canRaisePriority);
}

} // namespace
