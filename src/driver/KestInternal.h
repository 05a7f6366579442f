#pragma once
// The network layer of the module link: adapters with their receive
// threads, the send queue and its thread, the timer clock, the module table
// and the scan that finds modules.

#include "driver/DriverErrorRecord.h"
#include "driver/JobList.h"
#include "foundation/AlarmClock.h"
#include "foundation/Clock.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

class ModuleInfo;
class NetInterface;

struct KestOptions {
    // Only adapters with these names are opened; every physical Ethernet
    // adapter when empty.
    std::vector<std::string> adapters;
    // Where the kernel lists the network devices; a physical one has a "device" entry.
    std::string sysNetDir = "/sys/class/net";
    // False builds the layer without touching the network (tests add their
    // own adapters).
    bool openAdapters = true;
    // Time source of the timers and the scan; the system clock when null.
    Clock* clock = nullptr;
    // Pause between scan passes in microseconds.
    int scanPassMicros = 333000;
    // How often a directed scan sends its frame within one pass while the
    // module has not answered.
    int scanSendsPerPass = 4;
};

class KestInternal {
public:
    static constexpr uint64_t kSilentDropMicros = 30000000;
    static constexpr int kDirectedScanPasses = 3;

    explicit KestInternal(const KestOptions& options = {});
    // Whether the adapter of the list is opened: a selected one, or with no
    // selection a physical one; never loopback or one without Ethernet.
    static bool ShouldOpenAdapter(const std::string& name, bool loopback, bool ethernet, const KestOptions& options);
    ~KestInternal();
    KestInternal(const KestInternal&) = delete;
    KestInternal& operator=(const KestInternal&) = delete;

    void ReadLock() { pthread_rwlock_rdlock(&m_tableLock); }
    void WriteLock() { pthread_rwlock_wrlock(&m_tableLock); }
    void Unlock() { pthread_rwlock_unlock(&m_tableLock); }

    // The caller holds the table lock.
    ModuleInfo* FindModule(uint32_t handle);
    uint32_t FindFreeModule(size_t position);
    // Takes the read lock itself; records errors 1 and 2.
    ModuleInfo* GetModule(uint32_t handle, bool allowUpdateOrBroken);

    // Broadcast scan for FF:FF:FF:FF:FF:FF, else directed; adapter null means all.
    bool Scan(const uint8_t mac[6], NetInterface* adapter);
    // Connects a registered module (STAT_FREE): directed scan, then STAT_CONNECTED.
    bool OpenModule(uint32_t handle, bool quiet);
    bool CloseModule(uint32_t handle);

    AlarmClock& GetAlarmClock() { return *m_alarm; }
    JobList& GetJobList() { return m_sendQueue; }
    DriverErrorRecord& DriverError() { return m_driverError; }
    size_t ModuleCount();
    const std::vector<NetInterface*>& Adapters() const { return m_adapterPtrs; }

    // Receive path.
    bool IsScanning() const { return m_scans.load() > 0; }
    void HandleScanReply(ModuleInfo* record, NetInterface* adapter, const uint8_t* frame, size_t n);

    // Asks for every adapter's socket again, as at the start (a reconnect:
    // the adapter may have gone and come back); with none opened at the
    // start, looks for them anew. True when one is open.
    bool ReopenAdapters();

    // Adds an adapter built elsewhere (no socket of its own); its receive
    // thread is not started. Before any scan.
    void AddAdapter(std::unique_ptr<NetInterface> adapter);
    bool StartSendThread();

private:
    bool OpenNextAdapters(const KestOptions& options);
    void SetDriverError(DriverErrorCode code);
    uint32_t ScanAnswersOf(uint32_t handle);

    std::vector<std::unique_ptr<NetInterface>> m_adapters;
    std::vector<NetInterface*> m_adapterPtrs;
    std::map<uint32_t, ModuleInfo*> m_table;
    std::vector<std::unique_ptr<ModuleInfo>> m_records; // every record ever made; they outlive the table
    DriverErrorRecord m_driverError;
    std::atomic<int> m_scans{0};
    std::atomic<bool> m_quietOpen{false};
    pthread_rwlock_t m_tableLock;
    Clock* m_clock;
    std::unique_ptr<AlarmClock> m_alarm;
    JobList m_sendQueue;
    int m_scanPassMicros;
    int m_scanSendsPerPass;
    KestOptions m_options; // the adapters looked for again at a reconnect
};

// True when this process may open raw packet sockets. Otherwise message
// holds the text to show the operator (title "DoriVozevu Error"), its fixed
// parts in the operator's language when translate is given.
bool CheckDriverService(std::string* message, const std::function<std::string(const char*)>& translate = nullptr);
