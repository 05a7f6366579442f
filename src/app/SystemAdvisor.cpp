#include "app/SystemAdvisor.h"

#include "foundation/LogMessage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int CapSysNice = 23;
constexpr int CapNetRaw = 13;

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

} // namespace

SystemAdvisor::SystemAdvisor(std::string sysRoot, Facts facts) : m_sysRoot(std::move(sysRoot)), m_facts(facts)
{}

SystemAdvisor::Facts SystemAdvisor::ReadFacts(const std::string& procStatusPath)
{
    Facts facts;
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0)
        facts.rtPriorityLimit = limit.rlim_cur == RLIM_INFINITY ? 99 : static_cast<long>(limit.rlim_cur);
    std::ifstream in(procStatusPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CapEff:", 0) != 0)
            continue;
        unsigned long long caps = std::strtoull(line.c_str() + 7, nullptr, 16);
        facts.canRaisePriority = (caps >> CapSysNice) & 1u;
        facts.canUseRawNetwork = (caps >> CapNetRaw) & 1u;
    }
    return facts;
}

std::vector<std::string> SystemAdvisor::Advise() const
{
    std::vector<std::string> advice;
    std::error_code ec;
    const fs::path cpus = fs::path(m_sysRoot) / "devices/system/cpu";
    std::vector<std::string> slow;
    for (fs::directory_iterator it(cpus, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        std::string governor = FirstLine(it->path() / "cpufreq/scaling_governor");
        if (!governor.empty() && governor != "performance")
            slow.push_back(name + " (" + governor + ")");
    }
    std::sort(slow.begin(), slow.end());
    if (!slow.empty()) {
        std::string list;
        for (const std::string& s : slow)
            list += (list.empty() ? "" : ", ") + s;
        advice.push_back("CPU frequency governor is not \"performance\" on " + list +
                         ": timing may jitter while the clock ramps up");
    }
    if (m_facts.rtPriorityLimit <= 0 && !m_facts.canRaisePriority)
        advice.push_back("no real-time priority allowed (RLIMIT_RTPRIO 0, no CAP_SYS_NICE): raise the limit for this "
                         "user to let the motion threads run real-time");
    if (!m_facts.canUseRawNetwork)
        advice.push_back("no raw network access (CAP_NET_RAW): only the simulation back-end can run");
    for (const std::string& line : advice)
        LogMessage(LogAlways | LogMessageLevel, "PC advice: %s", line.c_str());
    return advice;
}
