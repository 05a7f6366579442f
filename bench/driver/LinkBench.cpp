// Measures the acknowledgement round trip of the module link and the
// position records per second it sustains, against the module emulator in a
// private network namespace.

#include "NetNamespace.h"

#include "driver/KestInternal.h"
#include "driver/LinkRecord.h"
#include "driver/ModuleInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {
using Steady = std::chrono::steady_clock;

double Micros(Steady::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Each call sets up its own namespaces, emulator and link, so no run inherits state from another.
// It returns 1 when the set-up fails and 0 once measuring has begun, whatever the times are.
int Run(const char* label, const std::vector<std::string>& emulatorArgs, int roundTrips, int records)
{
    NetNamespacePair net;
    std::string error;
    if (!net.Create(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ChildProcess emulator;
    std::vector<std::string> argv = {"ip", "netns", "exec", net.ModuleNs(), DZ_EMULATOR, "--if", net.ModuleIf()};
    argv.insert(argv.end(), emulatorArgs.begin(), emulatorArgs.end());
    std::string line;
    // The first line the emulator prints is taken as the sign that it is up, so the scan does not
    // start before that.
    if (!emulator.Start(argv) || !emulator.ReadLine(line, 10000)) {
        std::fprintf(stderr, "emulator did not start\n");
        return 1;
    }
    std::unique_ptr<KestInternal> kest;
    // Linux ties a socket to the network namespace it is created in, so the link is constructed
    // inside the one that has the host adapter.
    net.RunInHostNs([&] {
        KestOptions o;
        o.adapters = {net.HostIf()};
        kest = std::make_unique<KestInternal>(o);
    });
    const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (!kest || !kest->Scan(bcast, nullptr)) {
        std::fprintf(stderr, "no module found\n");
        return 1;
    }
    // The read lock covers only the look-up of the module. The pointer is used after it is
    // released, but not beyond kest.reset() below.
    kest->ReadLock();
    const uint32_t handle = kest->FindFreeModule(0);
    ModuleInfo* m = kest->FindModule(handle);
    kest->Unlock();
    // Waiting for the acknowledgements here keeps records sent while opening out of the first
    // round trip.
    if (!m || !kest->OpenModule(handle, false) || !m->WaitAllAcked(5000)) {
        std::fprintf(stderr, "module did not open\n");
        return 1;
    }

    std::vector<double> rtt;
    for (int i = 0; i < roundTrips; ++i) {
        // Only one record is under way at a time, so each sample is one full round trip. A timeout
        // ends the series, and the samples taken so far are still reported.
        const auto t0 = Steady::now();
        m->SendImmediate(LinkRecord::Nop());
        if (!m->WaitAllAcked(5000))
            break;
        rtt.push_back(Micros(Steady::now() - t0));
    }
    std::sort(rtt.begin(), rtt.end());
    // With no sample there is nothing to index. With 2000 samples p99 reads index 1980.
    if (!rtt.empty())
        std::printf("%-12s ack round trip: median %.1f us, p99 %.1f us, max %.1f us (%zu samples)\n", label,
                    rtt[rtt.size() / 2], rtt[rtt.size() * 99 / 100], rtt.back(), rtt.size());

    int32_t counts[6] = {};
    const auto t0 = Steady::now();
    for (int i = 0; i < records; ++i) {
        int level = 0;
        // Holds back while the reported level is above 400, so the sender cannot run far ahead of
        // the link. The state check ends the wait when the connection is lost, as the level might
        // then never fall.
        for (m->GetStatus(&level, nullptr); level > 400 && m->GetState() == STAT_CONNECTED;
             m->GetStatus(&level, nullptr))
            std::this_thread::yield();
        // Each axis advances by its own step, 1 for the first up to 6 for the last, so the
        // positions change with every record.
        for (int a = 0; a < 6; ++a)
            counts[a] += a + 1;
        LinkRecord r;
        r.Positions(m->NextReference(), counts, 6);
        if (!m->SendBundled(r))
            break;
    }
    // The time runs until the last acknowledgement, so the rate is what the link carries and not
    // how fast records can be queued.
    const bool acked = m->WaitAllAcked(30000);
    const double s = Micros(Steady::now() - t0) / 1e6;
    std::printf("%-12s stream: %d position records in %.3f s = %.0f records/s%s\n", label, records, s, records / s,
                acked ? "" : " (not all acknowledged)");
    // The link is taken down first, while the emulator is still there to answer it.
    kest.reset();
    emulator.Stop();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string why = NetNamespacePair::Unavailable();
    // A machine that cannot provide the namespaces counts as skipped, not failed, hence the exit
    // status 0.
    if (!why.empty()) {
        std::printf("bench_driver_link skipped: %s\n", why.c_str());
        return 0;
    }
    const int records = argc > 1 ? std::atoi(argv[1]) : 50000;
    int rc = Run("clean", {"--tick-us", "5"}, 2000, records);
    // Combining the results with |= lets the later runs go ahead after a failure and still reports
    // it. The last run has fixed counts and ignores the argument.
    rc |= Run("lossy 5%", {"--tick-us", "5", "--drop-in", "5", "--drop-out", "2", "--seed", "3"}, 500, records);
    rc |= Run("5ms tick", {}, 200, 2000);
    return rc;
}
