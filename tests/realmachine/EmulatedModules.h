#pragma once

#include "FaultRelay.h"
#include "NetNamespace.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModule.h"
#include "driver/KestInternal.h"
#include "driver/LinkLog.h"
#include "foundation/Clock.h"
#include "foundation/MacAddress.h"
#include "io/IoMapping.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The real clock for the driver, but a scan pass, the one sleep the driver
// takes, goes on past its 333 ms until a module has answered since the pass
// before ended: the emulator is a process that a loaded machine may run
// late. A module that stays silent ends the pass after 5 s more.
class ScanAnswerClock final : public Clock {
public:
    static constexpr int64_t LongestMicros = 5'000'000;

    int64_t NowNanos() const override { return System().NowNanos(); }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros) override
    {
        return System().WaitUntil(lock, cv, deadlineMicros);
    }
    void SleepUntil(int64_t deadlineMicros) override
    {
        System().SleepUntil(deadlineMicros);
        const int64_t last = deadlineMicros + LongestMicros;
        while (LinkCounters::Get(CNT_IDENT) == m_seen && System().NowMicros() < last)
            System().SleepFor(1000);
        Mark();
    }
    // The answers so far are not those of the next pass.
    void Mark() { m_seen = LinkCounters::Get(CNT_IDENT); }

private:
    std::atomic<uint32_t> m_seen{0};
};

// A motion controller and an I/O extension played by the module emulator in
// its own network namespace and, given a mapping, the driver on the other end
// of the veth pair with both modules in the mapping's module list.
struct EmulatedModules {
    // "" when ready, else why the test is skipped.
    static std::string Unavailable() { return NetNamespacePair::Unavailable(); }

    // With relay, the frames pass the fault relay on their way.
    void Create(IoMapping* mapping, const std::string& traceTag, bool withRelay = false)
    {
        std::string error;
        ASSERT_TRUE(net.Create(&error, withRelay)) << error;
        if (withRelay) {
            ASSERT_TRUE(relay.Start(net, &error)) << error;
        }
        tracePath = "/tmp/dz-" + traceTag + "-" + std::to_string(getpid()) + "-" + net.ModuleIf() + ".jsonl";
        IoModule::SetVendorNames("Acme", "Resale", "Other");
        ASSERT_TRUE(controllerMac.Parse(net.ModuleMac()));
        uint8_t ext[6];
        controllerMac.CopyTo(ext);
        ++ext[5];
        extMac.Set(ext);
        if (mapping == nullptr)
            return;
        ASSERT_TRUE(net.RunInHostNs([&] {
            if (onDriverThread)
                onDriverThread();
            KestOptions o;
            o.adapters = {net.HostIf()};
            o.clock = &scanClock;
            driver = std::make_unique<DoriVozevu>(new KestInternal(o));
            scanClock.Mark();
        }));
        mapping->BindDriver(driver.get());
        for (const MacAddress& mac : {controllerMac, extMac}) {
            auto module = std::make_shared<IoModule>();
            module->m_mac = mac;
            mapping->SetModule(module);
        }
    }

    // Starts the emulator; extra options replace the defaults (the last one given wins).
    void Start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> argv = {"ip",           "netns",      "exec",         net.ModuleNs(),
                                         DZ_EMULATOR,    "--if",       net.ModuleIf(), "--name",
                                         "Corvane Acme", "--ext-name", "Ferrow1 Acme", "--hw",
                                         "Hw V1.00",     "--trace",    tracePath,      "--ioext"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(emulator.Start(argv));
        std::string line;
        ASSERT_TRUE(emulator.ReadLine(line, 60000)) << "emulator did not start";
        ASSERT_EQ(line.rfind("ready ", 0), 0u) << line;
    }

    // The modules close before the driver goes; the driver before the emulator.
    void Destroy(IoMapping* mapping)
    {
        if (mapping != nullptr) {
            mapping->CloseModules();
            mapping->DetachDriver(); // the modules never reach the driver after it is gone
        }
        driver.reset();
        emulator.Stop();
        relay.Stop();
        if (!tracePath.empty())
            if (getenv("DZ_KEEP_TRACE") == nullptr) // set to read the trace after a failure
                std::remove(tracePath.c_str());
    }

    // A command on the emulator's control channel, answered with "ok".
    void Command(const std::string& command)
    {
        std::string line;
        ASSERT_TRUE(emulator.WriteLine(command));
        ASSERT_TRUE(emulator.ReadLine(line, 30000));
        ASSERT_EQ(line.rfind("ok ", 0), 0u) << line;
    }

    // One counter of the emulator's "stats" answer; -1 when missing.
    long long Stat(const std::string& name)
    {
        std::string line;
        if (!emulator.WriteLine("stats") || !emulator.ReadLine(line, 30000))
            return -1;
        const size_t at = line.find(" " + name + "=");
        return at == std::string::npos ? -1 : std::stoll(line.substr(at + name.size() + 2));
    }

    // The emulated hand-set's LED word and display: its answer to "handset".
    std::string Handset()
    {
        std::string line;
        EXPECT_TRUE(emulator.WriteLine("handset"));
        EXPECT_TRUE(emulator.ReadLine(line, 30000));
        return line;
    }

    // Waits until the module answered everything sent to it so far.
    void Sync(uint32_t handle)
    {
        int32_t values[1];
        ASSERT_TRUE(driver->GetParameter(handle, 1, values, 1));
    }

    // Runs on the thread that builds the driver, before it does: the
    // driver's own threads start from there and keep what it sets.
    std::function<void()> onDriverThread;
    ScanAnswerClock scanClock; // outlives the driver
    NetNamespacePair net;
    FaultRelay relay; // stops before the namespaces go
    ChildProcess emulator;
    std::string tracePath;
    MacAddress controllerMac;
    MacAddress extMac;
    std::unique_ptr<DoriVozevu> driver;
};
