#pragma once

#include "handwheel/HidDeliveryFilter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Clock;
class HidDevice;
class HidSystem;

// How a device's interfaces are found and read.
enum class HidMode {
    Single = 1,      // every matching path is read as the data interface (the last one stays)
    Collections = 2, // one node with an input and a feature collection
    Interfaces = 3,  // USB interface 0 gives data reports, interface 1 wheel reports
};

// Reads one USB HID device on threads of its own, owned by the device that
// uses it: a search thread finds and opens the interfaces, one reader per
// interface hands new reports to the callbacks. Stopped and joined by Stop
// or the destructor.
class HidReader {
public:
    // report (id first), length, time stamp
    using ReportCallback = std::function<void(const uint8_t*, int, int)>;
    using ConnectCallback = std::function<void(bool)>;

    static constexpr int kReadTimeoutMs = 100;
    static constexpr int64_t kErrorPauseMicros = 20000;
    static constexpr int64_t kSearchPauseMicros = 200000;
    // Consecutive failed reads an interface tolerates before a reset.
    static constexpr int kMaxConsecutiveErrors = 101;
    static constexpr int64_t kInitWaitMicros = 2000000;

    HidReader(HidSystem& system, Clock& clock, HidMode mode, ReportCallback data, ConnectCallback connect,
              ReportCallback wheel = {});
    ~HidReader();
    HidReader(const HidReader&) = delete;
    HidReader& operator=(const HidReader&) = delete;

    // The ids to search for; the search starts once both are non-zero.
    void SetVidPid(uint16_t vendorId, uint16_t productId);
    // Waits (at most kInitWaitMicros) for the first search. True when it is
    // done and the data interface is open.
    bool WaitConnected();
    bool IsEnumerated() const;
    bool IsConnected() const;
    // Reports are only read once reading is enabled.
    void EnableReading(bool on);
    bool SendFeatureReport(const uint8_t* data, size_t length);
    // After it returns no callback runs any more.
    void ClearCallbacks();
    // Asks the threads to end without waiting for them; Stop joins them.
    void RequestStop();
    void Stop();
    // Why the last open failed ("permission denied", ...); empty when none did.
    std::string LastOpenError() const;

    // Time stamp handed with a report: microseconds, low 32 bits, times 10.
    static int TimeStamp(int64_t micros);

private:
    void Search();
    void ReadInterface(int slot);
    bool OpenInterfaces(uint16_t vendorId, uint16_t productId);
    void CloseInterfaces();
    void Deliver(int slot, const uint8_t* report, int length);
    void Connect(bool connected);
    bool PauseUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMicros);

    HidSystem& m_system;
    Clock& m_clock;
    const HidMode m_mode;

    std::mutex m_callbackMutex; // held while a callback runs
    ReportCallback m_data;
    ReportCallback m_wheel;
    ConnectCallback m_connect;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    uint16_t m_vendorId = 0;
    uint16_t m_productId = 0;
    bool m_stop = false;
    bool m_reset = false;
    bool m_enumerated = false;
    bool m_connected = false;
    bool m_readingEnabled = false;
    std::string m_lastOpenError;
    // 0: data interface, 1: wheel interface (mode 3).
    std::shared_ptr<HidDevice> m_devices[2];

    HidDeliveryFilter m_dataFilter;
    HidDeliveryFilter m_wheelFilter;
    bool m_wheelTimeSet = false;

    std::thread m_readers[2];
    std::thread m_searcher;
};
