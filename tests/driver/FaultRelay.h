#pragma once
// Passes the link's frames between the two veth pairs of a relay namespace
// (NetNamespacePair::Create with relay) and injects faults on the way: loss,
// a cut, a host frame lost with its loss hidden by a forged acknowledgement
// or by an old module frame sent again. Runs on a thread of the test process
// that entered the relay namespace.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class NetNamespacePair;

class FaultRelay {
public:
    using Frame = std::vector<uint8_t>;
    struct Faults {
        double lossToModule = 0; // per cent of host frames dropped
        double lossToHost = 0;   // per cent of module frames dropped
        bool cut = false;        // nothing passes either way
        // The two below take the next new host data frame, never a repeat of
        // one that already passed: the module could have that one.
        bool forgeOnce = false;    // drop it, and its repeats, and acknowledge it falsely
        bool staleAckOnce = false; // drop it and send an old module frame that acknowledges it
        int positionsFrame = 0;    // set, they take the new frame that is the n-th with positions from now
    };
    // Called with each frame that passed towards the module, and when it passed.
    using Watch = std::function<void(const Frame&, int64_t nowMicros)>;
    // Called on the relay's thread with each frame before the faults above
    // (never calls the relay): may change it; false drops it. What it holds
    // must live until the relay stops.
    using Edit = std::function<bool(Frame&)>;

    ~FaultRelay();
    bool Start(const NetNamespacePair& net, std::string* error);
    void Stop();
    void Set(const Faults& faults);
    Faults Get();
    void WatchToModule(Watch watch);
    void EditToModule(Edit edit);
    void EditToHost(Edit edit);
    // Module frames forged or sent again so far.
    uint64_t Forged() const { return m_forged; }
    uint64_t Replayed() const { return m_replayed; }
    // The number of the host frame forgeOnce dropped, -1 before.
    int DroppedForForgery() const { return m_droppedSn; }

    // The first positions record of a host data frame: offset of its data, or 0.
    static size_t FirstPositions(const Frame& f);

    // Monotonic microseconds, the time base of the watch.
    static int64_t NowMicros();

private:
    void Run(int toHost, int toModule);
    void PassToModule(int fd, Frame f);
    void PassToHost(int fd, Frame f);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_wake[2] = {-1, -1};
    int m_toHostFd = -1; // the relay thread's socket towards the host
    std::mutex m_lock;
    Faults m_faults;
    Watch m_watch;
    Edit m_editToModule;
    Edit m_editToHost;
    std::mt19937 m_rng{7};
    std::deque<Frame> m_history;             // module frames that passed, oldest first
    int m_forgeSn = -1;                      // the host frame dropped whose loss is to be hidden
    std::map<uint64_t, uint16_t> m_newestSn; // by module: the newest host data frame passed or dropped on purpose
    std::atomic<uint64_t> m_forged{0};
    std::atomic<uint64_t> m_replayed{0};
    std::atomic<int> m_droppedSn{-1};
};
