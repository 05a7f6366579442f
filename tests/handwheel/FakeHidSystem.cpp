/*
 * Plays scripted reports, unplugs and read errors to HID readers that run on their own threads,
 * timed by a fake clock. Load queues events per interface; Read hands them out when they are due
 * and otherwise waits on the clock. RunUntil moves the clock, but only while the readers are
 * waiting, so that no event is passed over. One mutex guards the interfaces and counters, and the
 * interfaces must be added before a script names them.
 */
#include "FakeHidSystem.h"

#include "foundation/FakeClock.h"
#include "platform/HidDevice.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

// Remembers the plug generation it was opened with, so its reads keep failing after an unplug even
// when the interface is back. It refers to the fake system, which must outlive it.
class FakeHidSystem::Handle final : public HidDevice {
public:
    Handle(FakeHidSystem& owner, std::string path, int generation)
        : m_owner(owner), m_path(std::move(path)), m_generation(generation)
    {}
    ~Handle() override { m_owner.Close(); }
    int Read(uint8_t* buffer, size_t size, int timeoutMs) override
    {
        return m_owner.Read(m_path, m_generation, buffer, size, timeoutMs);
    }
    bool SendFeatureReport(const uint8_t* data, size_t length) override { return m_owner.Send(data, length); }

private:
    FakeHidSystem& m_owner;
    std::string m_path;
    int m_generation;
};

FakeHidSystem::FakeHidSystem(FakeClock& clock) : m_clock(clock)
{}

std::vector<uint8_t> FakeHidSystem::Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

void FakeHidSystem::AddInterface(const std::string& path, uint16_t vendorId, uint16_t productId, int interfaceNumber,
                                 int collections)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Interface& i = m_interfaces[path];
    i.info.path = path;
    i.info.vendorId = vendorId;
    i.info.productId = productId;
    i.info.interfaceNumber = interfaceNumber;
    i.collections = collections;
    m_order.push_back(path);
}

void FakeHidSystem::Deny(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interfaces.at(path).denied = true;
}

void FakeHidSystem::FailFeatureReports(bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failFeatures = fail;
}

void FakeHidSystem::Load(const std::string& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Script times count from the moment of loading: "20" means 20 ms after now, not after the
    // start of the clock.
    const int64_t start = m_clock.NowMicros();
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        double ms = 0;
        std::string path, rest;
        if (!(in >> ms >> path))
            continue;
        std::getline(in, rest);
        // Starts as a report on a plugged interface, so "replug" only has to clear isReport. A
        // line such as "error 3" makes the next three due reads fail.
        Event e{start + static_cast<int64_t>(ms * 1000), true, true, {}};
        if (rest.find("unplug") != std::string::npos) {
            e.isReport = false;
            e.plugged = false;
        } else if (rest.find("replug") != std::string::npos) {
            e.isReport = false;
        } else if (rest.find("error") != std::string::npos) {
            e.isReport = false;
            e.errors = std::stoi(rest.substr(rest.find("error") + 5));
        } else {
            e.bytes = Hex(rest);
        }
        m_interfaces.at(path).events.push_back(std::move(e));
    }
    ++m_loads;
    // Readers waiting now chose their wake time before these events existed. They count as stale
    // until they have looked again, which stops RunUntil from moving past a new event. The count
    // is set and not added to, since a reader that sleeps through two loads takes itself off only
    // once.
    m_staleWaiters = m_waitingInRead;
    m_cv.notify_all();
    for (auto& [path, i] : m_interfaces)
        std::stable_sort(i.events.begin(), i.events.end(),
                         [](const Event& a, const Event& b) { return a.micros < b.micros; });
}

// Needs the lock held. It stops at the first report or error, so an unplug behind an unread report
// takes effect only after that report is read. Going from plugged to unplugged starts a new
// generation, which cuts off the handles opened before.
void FakeHidSystem::ApplyPlugEvents(Interface& i)
{
    const int64_t now = m_clock.NowMicros();
    while (i.next < i.events.size() && !i.events[i.next].isReport && i.events[i.next].errors == 0 &&
           i.events[i.next].micros <= now) {
        if (i.plugged && !i.events[i.next].plugged)
            ++i.generation;
        i.plugged = i.events[i.next].plugged;
        ++i.next;
    }
}

std::vector<HidDeviceInfo> FakeHidSystem::Enumerate(uint16_t vendorId, uint16_t productId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HidDeviceInfo> list;
    for (const std::string& path : m_order) {
        Interface& i = m_interfaces.at(path);
        ApplyPlugEvents(i);
        if (!i.plugged || (vendorId != 0 && vendorId != i.info.vendorId) ||
            (productId != 0 && productId != i.info.productId))
            continue;
        // An interface with several collections is listed once for each, under the same path.
        for (int c = 0; c < i.collections; ++c)
            list.push_back(i.info);
    }
    return list;
}

std::unique_ptr<HidDevice> FakeHidSystem::Open(const std::string& path, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_interfaces.find(path);
    if (it == m_interfaces.end() || !it->second.plugged) {
        error = "no such device";
        return nullptr;
    }
    if (it->second.denied) {
        error = "permission denied";
        return nullptr;
    }
    ++it->second.opens;
    ++m_openHandles;
    return std::make_unique<Handle>(*this, path, it->second.generation);
}

// Returns the number of bytes, 0 when the time is up, or -1 for an unplugged interface, an
// outdated handle or a scripted error.
int FakeHidSystem::Read(const std::string& path, int generation, uint8_t* buffer, size_t size, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Interface& i = m_interfaces.at(path);
    const int64_t deadline = m_clock.NowMicros() + timeoutMs * 1000;
    for (;;) {
        ApplyPlugEvents(i);
        if (!i.plugged || i.generation != generation) {
            ++i.failedReads;
            return -1;
        }
        const int64_t now = m_clock.NowMicros();
        if (i.next < i.events.size() && i.events[i.next].errors > 0 && i.events[i.next].micros <= now) {
            // The event stays at the head until its count is used up, so each failing read takes
            // one off.
            if (--i.events[i.next].errors == 0)
                ++i.next;
            ++i.failedReads;
            return -1;
        }
        if (i.next < i.events.size() && i.events[i.next].isReport && i.events[i.next].micros <= now) {
            const std::vector<uint8_t>& bytes = i.events[i.next++].bytes;
            // A report longer than the buffer is cut, and its rest is lost.
            const size_t n = std::min(size, bytes.size());
            std::memcpy(buffer, bytes.data(), n);
            return static_cast<int>(n);
        }
        if (now >= deadline)
            return 0;
        // Sleeps until the next event or the time limit, whichever is earlier; the loop then
        // checks everything again, as a Load may also have woken it.
        int64_t wake = deadline;
        if (i.next < i.events.size())
            wake = std::min(wake, i.events[i.next].micros);
        const int loads = m_loads;
        ++m_waitingInRead;
        m_clock.WaitUntil(lock, m_cv, wake);
        --m_waitingInRead;
        // A changed load number means this reader was counted as stale by Load; it now takes the
        // new events into account.
        if (loads != m_loads)
            --m_staleWaiters;
    }
}

bool FakeHidSystem::Send(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failFeatures)
        return false;
    m_features.emplace_back(data, data + length);
    return true;
}

void FakeHidSystem::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_openHandles;
}

int FakeHidSystem::OpenCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interfaces.at(path).opens;
}

int FakeHidSystem::OpenHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openHandles;
}

int FakeHidSystem::FailedReads(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interfaces.at(path).failedReads;
}

std::vector<std::vector<uint8_t>> FakeHidSystem::FeatureReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_features;
}

// True as soon as the last event is taken, which can be before the reader has handled it.
bool FakeHidSystem::ScriptDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [path, i] : m_interfaces)
        if (i.next < i.events.size())
            return false;
    return true;
}

bool FakeHidSystem::Quiet() const
{
    // Each open interface's reader, or the searcher in its pause, waits on
    // the clock, and no read waits with a wake time from before a Load.
    int handles = 0;
    bool stale = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handles = m_openHandles;
        stale = m_staleWaiters > 0;
    }
    return !stale && m_clock.Waiters() == (handles > 0 ? handles : 1);
}

void FakeHidSystem::AwaitQuiet() const
{
    while (!Quiet())
        std::this_thread::yield();
}

// Steps the clock to the earliest deadline and no further, so each waiter wakes at its own time.
// The condition is tested on each pass and should be cheap to repeat; if it never holds, this does
// not return.
void FakeHidSystem::RunUntil(const std::function<bool()>& done)
{
    while (!done()) {
        if (!Quiet()) {
            std::this_thread::yield();
            continue;
        }
        const int64_t d = m_clock.EarliestDeadline();
        const int64_t now = m_clock.NowMicros();
        // A deadline that has already come needs no advance, only a chance for its thread to run;
        // INT64_MAX means there is no deadline to go to.
        if (d != INT64_MAX && d > now)
            m_clock.AdvanceMicros(d - now);
        std::this_thread::yield();
    }
}
