#pragma once

#include "platform/HidSystem.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class FakeClock;

// HID devices that replay a recorded script on a FakeClock. Script lines:
//   <ms> <path> <hex bytes...>   a report readable from that time on
//   <ms> <path> unplug|replug    the interface goes away or comes back
//   <ms> <path> error <n>        the next n reads fail
// Times count from Load. Feature reports sent are recorded.
class FakeHidSystem final : public HidSystem {
public:
    explicit FakeHidSystem(FakeClock& clock);

    void AddInterface(const std::string& path, uint16_t vendorId, uint16_t productId, int interfaceNumber,
                      int collections = 1);
    void Deny(const std::string& path);
    void Load(const std::string& script);
    void FailFeatureReports(bool fail);

    std::vector<HidDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<HidDevice> Open(const std::string& path, std::string& error) override;

    int OpenCount(const std::string& path) const;
    int OpenHandles() const;
    int FailedReads(const std::string& path) const;
    std::vector<std::vector<uint8_t>> FeatureReports() const;
    // True when every report of the script has been read.
    bool ScriptDone() const;

    // Advances the clock step by step, each time only when every thread of
    // the reader waits on it, until done holds.
    void RunUntil(const std::function<bool()>& done);
    // Returns once the reader waits on the clock as RunUntil requires.
    void AwaitQuiet() const;

    static std::vector<uint8_t> Hex(const std::string& text);

private:
    class Handle;
    struct Event {
        int64_t micros;
        bool isReport;
        bool plugged;
        std::vector<uint8_t> bytes;
        int errors = 0; // reads that fail at this time without an unplug
    };
    struct Interface {
        HidDeviceInfo info;
        int collections = 1;
        bool denied = false;
        std::vector<Event> events;
        size_t next = 0; // next event not yet taken
        int opens = 0;
        int failedReads = 0;
        int generation = 0; // bumped at every unplug
        bool plugged = true;
    };

    int Read(const std::string& path, int generation, uint8_t* buffer, size_t size, int timeoutMs);
    bool Send(const uint8_t* data, size_t length);
    void Close();
    bool Quiet() const;
    void ApplyPlugEvents(Interface& i);

    FakeClock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<std::string, Interface> m_interfaces;
    std::vector<std::string> m_order;
    std::vector<std::vector<uint8_t>> m_features;
    bool m_failFeatures = false;
    int m_openHandles = 0;
    int m_loads = 0;
    int m_waitingInRead = 0;
    int m_staleWaiters = 0; // reads that wait since before the last Load
};
