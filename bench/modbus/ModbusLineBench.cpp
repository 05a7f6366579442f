// The read period of Modbus registers on the line: 30 holding registers read
// every 200 ms at 115200 Bd, through the module I/O polled every 40 ms, the
// module emulator as the bus master and the test server as the slave on a
// pseudo-terminal. Reports the period between two requests for the same
// register (median and p99). Goal: the median under the interval plus one
// poll, p99 under that plus one batch's time on the line. Needs root
// (network namespaces).

#include "BenchModules.h"
#include "FakeModuleIoHost.h"

#include "driver/ModuleKind.h"
#include "foundation/Clock.h"
#include "io/IoMapping.h"
#include "io/IoPin.h"
#include "io/LogicArray.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusDriverLink.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "realmachine/ModuleIo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kRegisters = 30;
constexpr int kIntervalMs = 200;
constexpr int kPollMs = 40;
constexpr int kSeconds = 20;
// A read that falls due while the batch before is on the line waits for it:
// per read 22 characters of 11 bits (request, reply, CRCs, gaps) and the
// test server's 3 ms of silence that ends a request.
constexpr double kBatchMs = kRegisters * (22.0 * 11 * 1000 / 115200 + 3.0);
constexpr double kGoalP99Ms = kIntervalMs + kPollMs + kBatchMs;

// Notes when each read request leaves, per register number.
class TimedLink final : public ModbusLink {
public:
    explicit TimedLink(const IoMapping& map) : m_link(map) {}
    bool HasModule() override { return m_link.HasModule(); }
    bool Send(const uint8_t* data, int size) override
    {
        const auto now = Steady::now();
        for (int at = 0; at + 2 <= size && (data[at] != 0 || data[at + 1] != 0);) {
            const int length = data[at];
            if (length >= 4 && data[at + 3] == 3) {
                const int reg = data[at + 4] << 8 | data[at + 5];
                auto& last = m_last[reg];
                if (last != Steady::time_point{})
                    periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
            }
            at += 2 + std::max<int>(length, data[at + 1]);
        }
        return m_link.Send(data, size);
    }
    int ReadReply(uint8_t* destination, int maximum) override { return m_link.ReadReply(destination, maximum); }

    std::vector<double> periods;

private:
    ModbusDriverLink m_link;
    std::map<int, Steady::time_point> m_last;
};

} // namespace

int main()
{
    const std::string why = NetNamespacePair::Unavailable();
    if (!why.empty()) {
        std::fprintf(stderr, "skipped: %s\n", why.c_str());
        return 0;
    }
    ChildProcess server;
    std::string line;
    if (!server.Start({DZ_MODBUS_SERVER, "--slave", "1:0:64"}) || !server.ReadLine(line, 5000) ||
        line.rfind("tty ", 0) != 0) {
        std::fprintf(stderr, "the Modbus server did not start\n");
        return 1;
    }
    IoMapping map;
    BenchModules modules;
    if (!modules.Start({"--name", "Lumark2 Bench", "--sw", "Sw V1.42", "--modbus-tty", line.substr(4)}, map, false))
        return 1;
    if (map.CheckModulesOpen() != MODULE_BREAKOUT_2) {
        std::fprintf(stderr, "the module did not open\n");
        return 1;
    }

    Modbus modbus(Clock::System());
    TimedLink link(map);
    modbus.SetBaudrate(115200);
    modbus.AttachTo(map);
    modbus.BindLink(&link);
    for (int k = 0; k < kRegisters; ++k) {
        modbus.AddRegister(1, "Bench", k, "r", kIntervalMs, false, false);
        map.AssignInput(40 + k, IoPin::ModbusBit(1, k, 0), false, "in");
    }
    map.Publish();
    LogicArray logic;
    FakeModuleIoHost host;
    auto settings = std::make_shared<const GeneralSettings>();
    auto axes = std::make_shared<const AxisMapping>();
    ModuleIo io(map, logic, modules.driver.get(), host, Clock::System(),
                ModuleIo::Sources{[&] { return settings; }, [&] { return axes; }});
    if (!io.InitInOut() || !io.IsModbusOn()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    auto next = Steady::now();
    const auto end = next + std::chrono::seconds(kSeconds);
    while (next < end) {
        io.DoPollIo(true);
        next += std::chrono::milliseconds(kPollMs);
        std::this_thread::sleep_until(next);
    }
    const bool linkUp = io.IsLinkUp();
    const bool faulted = modbus.IsFaulted();
    io.ShutdownInOut();
    modbus.BindLink(nullptr);
    modules.Stop(map);
    server.Stop();

    std::vector<double>& periods = link.periods;
    if (periods.empty()) {
        std::printf("no register was read twice\n");
        return 1;
    }
    std::sort(periods.begin(), periods.end());
    const double p50 = periods[periods.size() / 2];
    const double p99 = periods[periods.size() * 99 / 100];
    std::printf("Modbus read period, %d registers at %d ms, 115200 Bd, poll %d ms: median %.1f ms, p99 %.1f ms, "
                "%zu periods%s%s\n",
                kRegisters, kIntervalMs, kPollMs, p50, p99, periods.size(), linkUp ? "" : " (link went down)",
                faulted ? " (exchange faulted)" : "");
    const bool ok = linkUp && !faulted && p50 < kIntervalMs + kPollMs && p99 < kGoalP99Ms;
    if (!ok)
        std::printf("goal missed: median under %d ms, p99 under %.0f ms\n", kIntervalMs + kPollMs, kGoalP99Ms);
    return ok ? 0 : 1;
}
