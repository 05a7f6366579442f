/*
 * Judges from sysfs and /proc texts whether the PC suits real-time streaming. The process facts
 * are gathered once by ReadFacts and handed to the constructor, while Advise reads governors and
 * power supplies afresh at each call and joins both into advice lines. WaitForQuietLoad works
 * apart from that: it compares successive processor counters until the load settles. It shares the
 * stop flag, mutex and condition variable with Stop, which may run on another thread. The flag is
 * never cleared, so once Stop was called later waits return false too.
 */
#include "app/SystemAdvisor.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"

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

// A missing or unreadable file gives an empty string, so callers compare the result without first
// asking whether the file exists.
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

SystemAdvisor::SystemAdvisor(std::string sysRoot, Facts facts, std::string procStat)
    : m_sysRoot(std::move(sysRoot)), m_facts(facts), m_procStat(std::move(procStat))
{}

namespace {

struct PowerSupplies {
    bool battery = false;     // a battery that powers the system
    bool discharging = false; // such a battery is discharging
    bool mains = false;       // a mains adapter is known
    bool mainsOnline = false; // and it supplies power
};

// The error-code overloads keep a missing folder from throwing: the loop is skipped and all flags
// stay false, as on a PC without a battery.
PowerSupplies ReadPowerSupplies(const fs::path& folder)
{
    PowerSupplies p;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string type = FirstLine(it->path() / "type");
        if (type == "Battery") {
            // Peripherals (a wireless mouse, a pen) report the scope "Device".
            if (FirstLine(it->path() / "scope") == "Device" || FirstLine(it->path() / "present") == "0")
                continue;
            p.battery = true;
            // The flags gather over all supplies: with two batteries, one that discharges is
            // enough.
            p.discharging = p.discharging || FirstLine(it->path() / "status") == "Discharging";
        } else if (type == "Mains") {
            p.mains = true;
            p.mainsOnline = p.mainsOnline || FirstLine(it->path() / "online") == "1";
        }
    }
    return p;
}

} // namespace

bool SystemAdvisor::HasBattery() const
{
    return ReadPowerSupplies(fs::path(m_sysRoot) / "class/power_supply").battery;
}

bool SystemAdvisor::IsOnBattery() const
{
    const PowerSupplies p = ReadPowerSupplies(fs::path(m_sysRoot) / "class/power_supply");
    // A known mains adapter decides alone: online "1" means not on battery even while a battery
    // reports "Discharging". The battery's status counts only where no adapter is listed.
    return p.battery && (p.mains ? !p.mainsOnline : p.discharging);
}

bool SystemAdvisor::ReadCpuTimes(CpuTimes& times) const
{
    std::ifstream in(m_procStat);
    std::string label;
    // The line labelled exactly "cpu" sums all processors; "cpu0" and its like count one each.
    if (!(in >> label) || label != "cpu")
        return false;
    // user nice system idle iowait irq softirq steal
    unsigned long long field[8] = {};
    for (unsigned long long& f : field)
        if (!(in >> f))
            return false;
    // Waiting for I/O counts as idle. The fields 100 0 50 800 50 0 0 0 give idle 850 of total
    // 1000. On a failed read times is left untouched.
    times.idle = field[3] + field[4];
    times.total = 0;
    for (unsigned long long f : field)
        times.total += f;
    return true;
}

bool SystemAdvisor::WaitForQuietLoad(Clock& clock, double thresholdPercent, int timeoutMs, int intervalMs)
{
    CpuTimes last;
    if (!ReadCpuTimes(last))
        return false;
    const int64_t start = clock.NowMicros();
    const int64_t end = start + static_cast<int64_t>(timeoutMs) * 1000;
    int quiet = 0;
    double load = 0;
    // Each deadline is counted from start, not from the last wake-up, so the time spent sampling
    // does not add up.
    for (int64_t next = start + intervalMs * 1000LL;; next += intervalMs * 1000LL) {
        {
            // Stop sets the flag under this mutex, so its notification cannot slip in between the
            // test and the wait. The loop takes care of wake-ups before the deadline.
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stop && clock.NowMicros() < next)
                clock.WaitUntil(lock, m_wake, next);
        }
        if (m_stop)
            return false;
        CpuTimes now;
        if (!ReadCpuTimes(now))
            return false;
        // The counters run from boot, so only their growth since the last sample tells the present
        // load: total up by 400 and idle by 380 is 5 %.
        const unsigned long long total = now.total - last.total, idle = now.idle - last.idle;
        // Without any growth the load is taken as 0, which avoids a division by zero and counts as
        // quiet.
        load = total == 0 ? 0 : 100.0 * (1.0 - static_cast<double>(idle) / static_cast<double>(total));
        last = now;
        // One busy sample starts the count again: with a threshold of 10, the loads 8, 9, 15, 7,
        // 6, 5 settle at the sixth.
        quiet = load < thresholdPercent ? quiet + 1 : 0;
        if (quiet == 3) {
            LogMessage(LogAlways | LogMessageLevel, "system load settled below %.0f %% (%.1f %%)", thresholdPercent,
                       load);
            return true;
        }
        // Tested after the sample, so even a timeout of 0 takes one sample before giving up.
        if (clock.NowMicros() >= end)
            break;
    }
    LogMessage(LogAlways | LogMessageLevel,
               "PC advice: the system load is still %.1f %% after %d s: programs in the background can disturb "
               "the machine",
               load, timeoutMs / 1000);
    return false;
}

void SystemAdvisor::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    m_wake.notify_all();
}

SystemAdvisor::Facts SystemAdvisor::ReadFacts(const std::string& procStatusPath)
{
    Facts facts;
    rlimit limit{};
    // RLIM_INFINITY is the largest unsigned value and would turn negative in a long, which Advise
    // would read as no priority allowed. 99 is the highest real-time priority on Linux. If the
    // call fails, the limit stays 0.
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0)
        facts.rtPriorityLimit = limit.rlim_cur == RLIM_INFINITY ? 99 : static_cast<long>(limit.rlim_cur);
    std::ifstream in(procStatusPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CapEff:", 0) != 0)
            continue;
        // The hexadecimal mask follows the 7 characters of "CapEff:"; strtoull skips the white
        // space between. A mask of 802000 has bits 23 and 13 set, so both facts become true.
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
        // Takes "cpu0" or "cpu12" but not neighbours such as "cpufreq" and "cpuidle".
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        // A processor without frequency scaling has no such file; its empty governor gives no
        // advice.
        std::string governor = FirstLine(it->path() / "cpufreq/scaling_governor");
        if (!governor.empty() && governor != "performance")
            slow.push_back(name + " (" + governor + ")");
    }
    // Directory order is unspecified, so sorting keeps the text stable. It compares as text:
    // "cpu10" comes before "cpu2".
    std::sort(slow.begin(), slow.end());
    if (!slow.empty()) {
        std::string list;
        for (const std::string& s : slow)
            list += (list.empty() ? "" : ", ") + s;
        advice.push_back(Verbatim("CPU frequency governor is not \"performance\" on ") + list +
                         ": timing may jitter while the clock ramps up");
    }
    if (m_facts.rtPriorityLimit <= 0 && !m_facts.canRaisePriority)
        advice.push_back("no real-time priority allowed (RLIMIT_RTPRIO 0, no CAP_SYS_NICE): raise the limit for this "
                         "user to let the motion threads run real-time");
    if (HasBattery()) {
        advice.push_back("laptop, notebook or tablet: its power saving can disturb the machine (network shut-down, "
                         "CPU throttling, USB suspend); a desktop PC is recommended");
        if (IsOnBattery())
            advice.push_back("the system runs on its battery: connect the power supply");
    }
    if (!m_facts.canUseRawNetwork) {
        // This reason stands when there is no callback to ask; a callback may replace it with its
        // own. The callback is tested first because calling an empty std::function throws.
        std::string why = "CAP_NET_RAW";
        if (!m_facts.askRawNetwork || !m_facts.askRawNetwork(&why))
            advice.push_back("no raw network access (" + why + "): only the simulation back-end can run");
    }
    for (const std::string& line : advice)
        LogMessage(LogAlways | LogMessageLevel, "PC advice: %s", line.c_str());
    return advice;
}
