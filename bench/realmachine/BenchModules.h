#pragma once

#include "NetNamespace.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModule.h"
#include "driver/KestInternal.h"
#include "foundation/MacAddress.h"
#include "io/IoMapping.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The module emulator in a private network namespace and the driver on the
// host's end, with the controller (and the I/O extension the emulator adds
// with --ioext, one MAC address further) in a mapping's module list.
struct BenchModules {
    // False (with the reason printed) when something did not start.
    bool Start(const std::vector<std::string>& emulatorOptions, IoMapping& map, bool withExtension)
    {
        std::string error;
        if (!net.Create(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        std::vector<std::string> argv = {"ip", "netns", "exec", net.ModuleNs(), DZ_EMULATOR, "--if", net.ModuleIf()};
        argv.insert(argv.end(), emulatorOptions.begin(), emulatorOptions.end());
        std::string line;
        if (!emulator.Start(argv) || !emulator.ReadLine(line, 10000)) {
            std::fprintf(stderr, "emulator did not start\n");
            return false;
        }
        IoModule::SetVendorNames("Bench", "", "");
        net.RunInHostNs([&] {
            KestOptions o;
            o.adapters = {net.HostIf()};
            driver = std::make_unique<DoriVozevu>(new KestInternal(o));
        });
        MacAddress mac;
        mac.Parse(net.ModuleMac());
        map.BindDriver(driver.get());
        for (int i = 0; i < (withExtension ? 2 : 1); ++i) {
            uint8_t bytes[6];
            mac.CopyTo(bytes);
            bytes[5] = static_cast<uint8_t>(bytes[5] + i);
            auto module = std::make_shared<IoModule>();
            module->m_mac.Set(bytes);
            map.SetModule(module);
        }
        return true;
    }

    // The driver goes before the emulator.
    void Stop(IoMapping& map)
    {
        map.DetachDriver();
        driver.reset();
        emulator.Stop();
    }

    NetNamespacePair net;
    ChildProcess emulator;
    std::unique_ptr<DoriVozevu> driver;
};
