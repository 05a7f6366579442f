/*
 * Finds a HID device by its ids, reads it on background threads and passes on the reports its
 * filters accept. One search thread opens the interfaces, starts a reader thread for each, and
 * sleeps until a stop or a reset; after a reset it joins the readers, closes the devices and
 * searches again. m_mutex guards the state and the device handles, and m_callbackMutex guards the
 * callbacks and is held while they run. Because a callback may call back into methods that take
 * m_mutex, m_callbackMutex must never be taken while m_mutex is held.
 */
#include "handwheel/HidReader.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "platform/HidDevice.h"
#include "platform/HidSystem.h"

#include <set>

namespace {

constexpr int kLogDebug = LogUserActions | LogDebug;

} // namespace

HidReader::HidReader(HidSystem& system, Clock& clock, HidMode mode, ReportCallback data, ConnectCallback connect,
                     ReportCallback wheel)
    : m_system(system), m_clock(clock), m_mode(mode), m_data(std::move(data)), m_wheel(std::move(wheel)),
      m_connect(std::move(connect)), m_dataFilter(mode == HidMode::Collections ? HidDeliveryFilter::Kind::Collection
                                                                               : HidDeliveryFilter::Kind::Changed),
      m_wheelFilter(HidDeliveryFilter::Kind::Wheel)
{
    // Started in the body, when all members are initialised, since Search uses the mutexes and
    // callbacks at once.
    m_searcher = std::thread([this] { Search(); });
}

HidReader::~HidReader()
{
    Stop();
}

int HidReader::TimeStamp(int64_t micros)
{
    // Gives ten units per microsecond, so 1000000 becomes 10000000. The unsigned product wraps
    // about every 429 seconds, so only differences between nearby stamps are meaningful.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(micros)) * 10u);
}

void HidReader::SetVidPid(uint16_t vendorId, uint16_t productId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vendorId = vendorId;
    m_productId = productId;
    m_changed.notify_all();
}

bool HidReader::WaitConnected()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const int64_t deadline = m_clock.NowMicros() + kInitWaitMicros;
    // Waits for the first search to finish, not for a device to appear: a search that finds
    // nothing ends the wait early and gives false.
    while (!m_enumerated && !m_stop)
        if (!m_clock.WaitUntil(lock, m_changed, deadline) && !m_enumerated)
            return false;
    return m_enumerated && m_connected && !m_stop;
}

bool HidReader::IsEnumerated() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enumerated;
}

bool HidReader::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

void HidReader::EnableReading(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readingEnabled = on;
    m_changed.notify_all();
}

std::string HidReader::LastOpenError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastOpenError;
}

bool HidReader::SendFeatureReport(const uint8_t* data, size_t length)
{
    // On hidraw the feature collection shares the data interface's node.
    std::shared_ptr<HidDevice> device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copied pointer keeps the device open during the send, even if the search thread
        // resets its own handle meanwhile.
        device = m_devices[0];
    }
    return device != nullptr && device->SendFeatureReport(data, length);
}

void HidReader::ClearCallbacks()
{
    // Waits for a running callback to return, and none starts afterwards. Calling this from inside
    // a callback would lock the same mutex twice.
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_data = nullptr;
    m_wheel = nullptr;
    m_connect = nullptr;
}

void HidReader::RequestStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_changed.notify_all();
}

void HidReader::Stop()
{
    RequestStop();
    // The search thread joins the readers before it ends, so this one join covers them all. It
    // must not be reached from a callback, which runs on one of those threads.
    if (m_searcher.joinable())
        m_searcher.join();
}

void HidReader::Connect(bool connected)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (m_connect)
        m_connect(connected);
}

void HidReader::Deliver(int slot, const uint8_t* report, int length)
{
    // Held through the callback, so data and wheel reports are handled one at a time although they
    // come from two threads.
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    const int64_t now = m_clock.NowMicros();
    HidDeliveryFilter& filter = slot == 0 ? m_dataFilter : m_wheelFilter;
    if (!filter.Accept(report, length, now))
        return;
    const ReportCallback& callback = slot == 0 ? m_data : m_wheel;
    if (callback)
        callback(report, length, TimeStamp(now));
}

bool HidReader::PauseUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineMicros)
{
    // Other notifications only restart the wait for the same deadline; true means the full pause
    // has passed, false that a stop cut it short.
    while (!m_stop)
        if (!m_clock.WaitUntil(lock, m_changed, deadlineMicros))
            return true;
    return false;
}

// Runs without m_mutex, as it calls Connect. Succeeds only when slot 0 opened.
bool HidReader::OpenInterfaces(uint16_t vendorId, uint16_t productId)
{
    std::shared_ptr<HidDevice> opened[2];
    std::set<std::string> paths;
    for (const HidDeviceInfo& info : m_system.Enumerate(vendorId, productId)) {
        if (info.vendorId != vendorId || info.productId != productId)
            continue;
        // hidraw lists a node once per top-level collection.
        if (!paths.insert(info.path).second)
            continue;
        int slot = 0;
        if (m_mode == HidMode::Interfaces) {
            if (info.interfaceNumber != 0 && info.interfaceNumber != 1)
                continue;
            slot = info.interfaceNumber;
        } else if (m_mode == HidMode::Collections && opened[0] != nullptr) {
            continue;
        }
        std::string error;
        std::shared_ptr<HidDevice> device = m_system.Open(info.path, error);
        if (device == nullptr) {
            LogMessage(LogUserActions | LogError, "HID open %s: %s", info.path.c_str(), error.c_str());
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastOpenError = error;
            continue;
        }
        // A replaced handle is closed here, not leaked.
        opened[slot] = std::move(device);
        // Reported for each opened interface, before the handles reach m_devices, so a feature
        // report sent from within this callback still finds no device.
        Connect(true);
    }
    if (opened[0] == nullptr && opened[1] != nullptr) {
        // A wheel interface alone is of no use.
        opened[1].reset();
        Connect(false);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[0] = std::move(opened[0]);
    m_devices[1] = std::move(opened[1]);
    return m_devices[0] != nullptr;
}

void HidReader::CloseInterfaces()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[0].reset();
    m_devices[1].reset();
    m_connected = false;
}

void HidReader::Search()
{
    LogMessage(kLogDebug, "HID reader start");
    Connect(false);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        m_changed.wait(lock, [this] { return m_stop || (m_vendorId != 0 && m_productId != 0); });
        if (m_stop)
            break;
        const uint16_t vendorId = m_vendorId;
        const uint16_t productId = m_productId;
        lock.unlock();
        const bool open = OpenInterfaces(vendorId, productId);
        lock.lock();
        // Logged on changes only: an absent device is searched five times a second.
        if (open || m_connected || !m_enumerated)
            LogMessage(kLogDebug, "HID search VID:%x,PID:%x: %s", vendorId, productId, open ? "open" : "not found");
        // Starts the wheel's quiet spell at the first search instead of at time 0. No reader
        // thread exists yet, so the filter can be replaced without m_callbackMutex.
        if (!m_wheelTimeSet) {
            m_wheelFilter = HidDeliveryFilter(HidDeliveryFilter::Kind::Wheel, m_clock.NowMicros());
            m_wheelTimeSet = true;
        }
        m_enumerated = true;
        m_connected = open;
        // A flag left from the last round would make the new readers return at once.
        m_reset = false;
        m_changed.notify_all();
        if (!open) {
            lock.unlock();
            CloseInterfaces();
            lock.lock();
            PauseUntil(lock, m_clock.NowMicros() + kSearchPauseMicros);
            continue;
        }
        // Released first to keep the lock order: a callback holding m_callbackMutex may be waiting
        // for m_mutex.
        lock.unlock();
        {
            std::lock_guard<std::mutex> callbackLock(m_callbackMutex);
            m_dataFilter.Reset();
        }
        lock.lock();
        for (int slot = 0; slot < 2; ++slot)
            if (m_devices[slot] != nullptr)
                m_readers[slot] = std::thread([this, slot] { ReadInterface(slot); });
        m_changed.wait(lock, [this] { return m_stop || m_reset; });
        const bool reset = m_reset && !m_stop;
        // The readers need m_mutex to see the flag and leave, so joining them with it held would
        // never end.
        lock.unlock();
        for (std::thread& reader : m_readers)
            if (reader.joinable())
                reader.join();
        CloseInterfaces();
        if (reset) {
            LogMessage(kLogDebug, "HID reset after repeated read errors");
            Connect(false);
        }
        lock.lock();
        PauseUntil(lock, m_clock.NowMicros() + kSearchPauseMicros);
    }
    lock.unlock();
    CloseInterfaces();
    LogMessage(kLogDebug, "HID reader end");
}

void HidReader::ReadInterface(int slot)
{
    uint8_t report[HidDeliveryFilter::kReportSize];
    int errors = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stop || m_reset)
            return;
        if (!m_readingEnabled) {
            // Nothing to time here: EnableReading and a stop both notify. A
            // timed wait would look like a reader idle in its read while it
            // is on its way to one.
            m_changed.wait(lock, [this] { return m_readingEnabled || m_stop || m_reset; });
            continue;
        }
        std::shared_ptr<HidDevice> device = m_devices[slot];
        lock.unlock();
        // Read without the lock, so that a stop, a send or the other reader need not wait for the
        // timeout.
        const int n = device->Read(report, sizeof report, kReadTimeoutMs);
        if (n > 0) {
            // Only a received report clears the count; a read that returns 0 leaves it, so errors
            // with just empty reads between them still add up.
            errors = 0;
            Deliver(slot, report, n);
        }
        lock.lock();
        if (n < 0) {
            if (++errors > kMaxConsecutiveErrors) {
                // Shared by both readers: one failing interface ends the other's loop too, and
                // Search then reopens both.
                m_reset = true;
                m_changed.notify_all();
                return;
            }
            PauseUntil(lock, m_clock.NowMicros() + kErrorPauseMicros);
        }
    }
}
