/*
 * Runs the module link: opens the network adapters, finds modules by scanning and moves them
 * through the states of a connection. A scan frame goes out from the calling thread; answers reach
 * HandleScanReply, which creates or renews the record and sets it to STAT_RESCOM. Scan then
 * releases the modules found to STAT_FREE, or leaves them for OpenModule to connect. The table
 * maps handles to records under a read-write lock, while m_records owns the records.
 */
#include "driver/KestInternal.h"

#include "driver/LinkFrame.h"
#include "driver/LinkLog.h"
#include "driver/ModuleInfo.h"
#include "driver/NetInterface.h"
#include "foundation/TextMark.h"
#include "platform/PacketDriver.h"
#include "platform/RawSocketProtocol.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <unistd.h>

using namespace LinkFrame;

static_assert(kEtherType == RawSocketProtocol::kEtherType, "the raw-socket helper opens the link's EtherType");

namespace {
const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
} // namespace

KestInternal::KestInternal(const KestOptions& options)
    : m_clock(options.clock ? options.clock : &Clock::System()), m_scanPassMicros(options.scanPassMicros),
      m_scanSendsPerPass(options.scanSendsPerPass), m_options(options)
{
    m_alarm = std::make_unique<AlarmClock>(*m_clock);
    pthread_rwlock_init(&m_tableLock, nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    unsigned process = 0, system = 0;
    const long cpus = sysconf(_SC_NPROCESSORS_CONF);
    // The masks have 32 bits, so further processors are not logged. Four configured processors
    // give a system mask of 0000000F.
    for (int i = 0; i < 32; ++i) {
        if (CPU_ISSET(i, &set))
            process |= 1u << i;
        if (i < cpus)
            system |= 1u << i;
    }
    LinkLog(LINK_INFO, "ProcessAffinity=%08X SystemAffinity=%08X", process, system);
    // Without adapters of its own the object starts no send thread either; the owner supplies
    // adapters through AddAdapter and calls StartSendThread.
    if (!options.openAdapters)
        return;
    // The object stays usable after this failure: ReopenAdapters tries again and then starts the
    // send thread.
    if (!OpenNextAdapters(options)) {
        SetDriverError(DriverErrorCode::NoAdapter);
        return;
    }
    if (!StartSendThread())
        SetDriverError(DriverErrorCode::ThreadFailed);
}

KestInternal::~KestInternal()
{
    LinkLog(LINK_INFO, "KestInternal destructor, list.clear()");
    // Receive threads first: they use the table and the channels.
    for (auto& a : m_adapters)
        a->StopReadThread();
    // Stopping sends the frames still queued, so the records and adapters must still exist here.
    m_sendQueue.StopSendThread();
    for (auto& r : m_records)
        r->StopTimers();
    m_alarm.reset(); // joins the timer thread
    // The table holds plain pointers; the records are freed next, and before the adapters they
    // refer to.
    m_table.clear();
    m_records.clear();
    m_adapterPtrs.clear();
    m_adapters.clear();
    pthread_rwlock_destroy(&m_tableLock);
    LinkLog(LINK_INFO, "KestInternal destructor ok");
}

// Records an error of the driver as a whole, with module 0; an error of a single module goes into
// that module's own record, as in GetModule.
void KestInternal::SetDriverError(DriverErrorCode code)
{
    m_driverError.number = CodeNumber(code);
    m_driverError.module = 0;
    m_driverError.time = static_cast<uint32_t>(std::time(nullptr));
    LinkCounters::Increment(CNT_ERRORS);
}

bool KestInternal::OpenNextAdapters(const KestOptions& options)
{
    std::string error;
    std::vector<PacketAdapter> list = PacketDriver::ListAdapters(&error);
    if (list.empty()) {
        LinkLog(LINK_ERROR, "PacketGetAdapterNames failed %s", error.c_str());
        return false;
    }
    for (const PacketAdapter& a : list) {
        LinkLog(LINK_INFO, "Adapter found: %s", a.name.c_str());
        if (a.description.empty())
            LinkLog(LINK_INFO, " Adapter has no description");
        else
            LinkLog(LINK_INFO, " description: %s", a.description.c_str());
        if (!ShouldOpenAdapter(a.name, a.loopback, a.ethernet, options)) {
            LinkLog(LINK_INFO, " not selected");
            continue;
        }
        char mac[18];
        FormatMacAddress(a.mac, mac);
        LinkLog(LINK_INFO, " MAC: %s", mac);
        auto ni = std::make_unique<NetInterface>(this);
        // An adapter that cannot be opened or gets no receive thread is dropped, and the others
        // are still tried. One working adapter is enough for success.
        if (!ni->Open(a.name.c_str(), a.description.c_str(), a.mac))
            continue;
        if (!ni->StartReadThread())
            continue;
        m_adapterPtrs.push_back(ni.get());
        m_adapters.push_back(std::move(ni));
    }
    return !m_adapters.empty();
}

bool KestInternal::ShouldOpenAdapter(const std::string& name, bool loopback, bool ethernet, const KestOptions& options)
{
    // The name becomes a part of a path below, so a slash or a dot name must not lead out of the
    // directory.
    if (loopback || !ethernet || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    // Adapters named in the options replace the device checks below, so a bridge or a wireless
    // adapter can be chosen by name.
    if (!options.adapters.empty())
        return std::find(options.adapters.begin(), options.adapters.end(), name) != options.adapters.end();
    // Bridges, containers, tunnels and virtual pairs have no device behind
    // them; a wireless adapter is no wired Ethernet.
    const std::filesystem::path dir = std::filesystem::path(options.sysNetDir) / name;
    // With an error code, exists() returns false instead of throwing: an unreadable "device" entry
    // rejects the adapter, while an unreadable "wireless" entry counts as absent.
    std::error_code ec;
    return std::filesystem::exists(dir / "device", ec) && !std::filesystem::exists(dir / "wireless", ec) &&
           !std::filesystem::exists(dir / "phy80211", ec);
}

bool KestInternal::ReopenAdapters()
{
    LinkLog(LINK_INFO, "ReopenAdapters() start");
    bool open = false;
    // Reopen stands first so that it runs for every adapter; the other way round, the first
    // success would skip the rest.
    for (NetInterface* a : m_adapterPtrs)
        open = a->Reopen() || open;
    if (m_adapters.empty() && m_options.openAdapters && OpenNextAdapters(m_options)) {
        if (!StartSendThread()) {
            SetDriverError(DriverErrorCode::ThreadFailed);
            return false;
        }
        open = true;
    }
    // Only the missing-adapter error is settled by an open adapter; another error number stays.
    if (open && m_driverError.number == CodeNumber(DriverErrorCode::NoAdapter))
        m_driverError.number = CodeNumber(DriverErrorCode::NoError);
    LinkLog(LINK_INFO, "ReopenAdapters() %s", open ? "ok" : "no adapter open");
    return open;
}

void KestInternal::AddAdapter(std::unique_ptr<NetInterface> adapter)
{
    // The pointer is taken before the move, which leaves 'adapter' empty.
    m_adapterPtrs.push_back(adapter.get());
    m_adapters.push_back(std::move(adapter));
    if (m_driverError.number == CodeNumber(DriverErrorCode::NoAdapter))
        m_driverError.number = CodeNumber(DriverErrorCode::NoError);
}

bool KestInternal::StartSendThread()
{
    return m_sendQueue.StartSendThread();
}

// Takes no lock itself; the callers here hold the table lock for reading or writing.
ModuleInfo* KestInternal::FindModule(uint32_t handle)
{
    auto it = m_table.find(handle);
    return it == m_table.end() ? nullptr : it->second;
}

uint32_t KestInternal::FindFreeModule(size_t position)
{
    size_t i = 0;
    for (auto& [handle, rec] : m_table) {
        // Skips the first 'position' entries in table order: with 2, entries 0 and 1 are passed
        // over and the search starts at entry 2. The result is 0 when no free or down module
        // follows.
        if (i++ < position)
            continue;
        const int s = rec->GetState();
        if (s == STAT_FREE || s == STAT_DOWN)
            return handle;
    }
    return 0;
}

ModuleInfo* KestInternal::GetModule(uint32_t handle, bool allowUpdateOrBroken)
{
    ReadLock();
    ModuleInfo* rec = FindModule(handle);
    // The record is used after the lock is released. Scan may take it out of the table meanwhile,
    // but m_records still owns it, so the pointer stays valid.
    Unlock();
    if (!rec) {
        SetDriverError(DriverErrorCode::ModuleNotFound);
        return nullptr;
    }
    const int s = rec->GetState();
    if (s == STAT_CONNECTED || (allowUpdateOrBroken && (s == STAT_UPDATE || s == STAT_BROKEN)))
        return rec;
    // The module exists, so the error goes into its own record and the driver's error stays as it
    // is.
    rec->ErrorRecord().number = CodeNumber(DriverErrorCode::WrongState);
    rec->ErrorRecord().time = static_cast<uint32_t>(std::time(nullptr));
    LinkCounters::Increment(CNT_ERRORS);
    return nullptr;
}

size_t KestInternal::ModuleCount()
{
    ReadLock();
    const size_t n = m_table.size();
    Unlock();
    return n;
}

void KestInternal::HandleScanReply(ModuleInfo* record, NetInterface* adapter, const uint8_t* frame, size_t n)
{
    // Byte 21 is read, so at least 22 bytes are needed. The length at offset 14 is taken as
    // signed: 0x8000 and above count as negative and are rejected like 0 and 1.
    if (n < 22 || static_cast<int16_t>(Get16(frame + 14)) < 2 || frame[20] == 0 || frame[21] != kIdentType)
        return;
    LinkCounters::Increment(CNT_IDENT);
    if (!record) {
        // The handle is derived from the sender's MAC address, so the same module gets the same
        // handle in each scan.
        const uint32_t handle = MacToKey(frame + 6);
        WriteLock();
        record = FindModule(handle); // a second reply may have raced this one
        if (!record) {
            auto rec = std::make_unique<ModuleInfo>(adapter, frame, n);
            // Timers and send queue are set before the record enters the table, so another thread
            // cannot find it half prepared.
            rec->InitTimers(*m_alarm);
            rec->SetSendQueue(&m_sendQueue);
            record = rec.get();
            m_records.push_back(std::move(rec));
            m_table[handle] = record;
            Unlock();
        } else {
            Unlock();
            record->NewModule(adapter, frame, n);
        }
    } else {
        record->NewModule(adapter, frame, n);
    }
    record->TouchReceive();
    record->SetModStat(STAT_RESCOM);
    if (!m_quietOpen)
        record->SendImmediate(LinkRecord::Nop());
    // Counted last: a directed scan stops waiting when this number changes, and OpenModule then
    // expects to find STAT_RESCOM already set.
    record->CountScanAnswer();
}

uint32_t KestInternal::ScanAnswersOf(uint32_t handle)
{
    ReadLock();
    ModuleInfo* rec = FindModule(handle);
    // An unknown module counts as 0, so its first answer changes the number to 1 and is noticed
    // like that of a known one.
    const uint32_t n = rec ? rec->ScanAnswers() : 0;
    Unlock();
    return n;
}

bool KestInternal::Scan(const uint8_t mac[6], NetInterface* adapter)
{
    if (m_driverError.number < 0)
        return false;
    ++m_scans;
    LinkCounters::Increment(CNT_SCANS);
    const bool broadcast = SameMacAddress(mac, kBroadcast);
    uint8_t frame[kHeaderSize];
    Header h;
    std::memcpy(h.dst, mac, 6);
    h.llpLen = kScanLength;
    LinkLog(LINK_INFO, "Network scan started");
    std::vector<NetInterface*> used;
    const auto send = [&](bool first) {
        const bool all = broadcast || !adapter;
        // Without a given adapter, a directed scan also goes out on all adapters.
        std::vector<NetInterface*> targets = all ? m_adapterPtrs : std::vector<NetInterface*>{adapter};
        for (NetInterface* a : targets) {
            std::memcpy(h.src, a->Mac(), 6);
            WriteHeader(frame, h);
            if (a->SendAdapterFrame(frame, sizeof frame) != 0) {
                char src[18];
                FormatMacAddress(a->Mac(), src);
                LinkLog(LINK_WARN, all ? "SendBroadcast failed: src=%s " : "Send RESCOM failed: src=%s ", src);
            }
            // Repeated sends must not resume again: each adapter in 'used' gets one Suspend at the
            // end to match this one Resume.
            if (first) {
                a->Resume();
                used.push_back(a);
            }
        }
    };
    // A directed scan sends its frame again within each pass until the
    // module answers: a lost frame or answer costs a part of a pass, and the
    // scan still ends after its passes when nothing answers.
    const uint32_t handle = MacToKey(mac);
    const uint32_t answersBefore = broadcast ? 0 : ScanAnswersOf(handle);
    const int sends = broadcast ? 1 : std::max(1, m_scanSendsPerPass);
    size_t before = 0;
    bool grew = false;
    for (int pass = 0;; ++pass) {
        bool answered = false;
        for (int k = 0; k < sends && !answered; ++k) {
            send(pass == 0 && k == 0);
            // The last slice takes the remainder, so a pass keeps its full length: 100000
            // microseconds in 3 sends are 33333, 33333 and 33334.
            const int64_t slice = m_scanPassMicros / sends + (k == sends - 1 ? m_scanPassMicros % sends : 0);
            m_clock->SleepFor(slice);
            answered = !broadcast && ScanAnswersOf(handle) != answersBefore;
        }
        const size_t size = ModuleCount();
        grew = size > before;
        before = size;
        if (broadcast) {
            // A broadcast scan makes at least three passes and goes on while the table grows:
            // sizes 2, 3, 3 end it after the third pass, while 2, 3, 4 call for a fourth.
            if (pass >= 2 && !grew)
                break;
        } else if (answered || pass >= kDirectedScanPasses - 1) {
            // Another module in the table is no answer of this one.
            break;
        }
    }
    --m_scans;
    bool result = false;
    // The write lock is needed because silent modules are erased from the table below.
    WriteLock();
    for (auto it = m_table.begin(); it != m_table.end();) {
        ModuleInfo* rec = it->second;
        const int s = rec->GetState();
        char text[18];
        FormatMacAddress(rec->ModuleMac(), text);
        if (s == STAT_RESCOM) {
            // A scan through all adapters just lists modules, so each one that answered is
            // released again with an end frame. Should that fail, the module is marked down, not
            // free.
            if (broadcast || !adapter) {
                Header e;
                std::memcpy(e.dst, rec->ModuleMac(), 6);
                NetInterface* a = rec->Interface();
                std::memcpy(e.src, a ? a->Mac() : kBroadcast, 6);
                e.llpLen = kEndcomLength;
                uint8_t f[kHeaderSize];
                WriteHeader(f, e);
                if (a && a->SendAdapterFrame(f, sizeof f) == 0) {
                    rec->SetModStat(STAT_FREE);
                    LinkLog(LINK_INFO, "New Module registered: %s ", text);
                    result = true;
                } else {
                    LinkLog(LINK_WARN, "Scan ENDCOM failed: dst=%s ", text);
                    rec->SetModStat(STAT_DOWN);
                }
            } else {
                // A directed scan through one adapter leaves the state at STAT_RESCOM, which
                // OpenModule checks next.
                LinkLog(LINK_INFO, "New Module to open: %s ", text);
                result = true;
            }
        } else if ((s == STAT_FREE || s == STAT_DOWN) && rec->GetIdleMicros() > 0 &&
                   static_cast<uint64_t>(rec->GetIdleMicros()) > kSilentDropMicros) {
            LinkCounters::Increment(CNT_DROPPED_MODULES);
            // erase() returns the next entry, so the loop must not advance again. The record
            // itself stays in m_records, and pointers to it remain valid.
            it = m_table.erase(it);
            continue;
        }
        ++it;
    }
    for (NetInterface* a : used)
        a->Suspend();
    Unlock();
    return result;
}

bool KestInternal::OpenModule(uint32_t handle, bool quiet)
{
    LinkLog(LINK_INFO, "OpenModule() start");
    uint8_t mac[6];
    NetInterface* adapter = nullptr;
    ReadLock();
    ModuleInfo* rec = FindModule(handle);
    // Only a free module can be opened; one that is down has to answer a listing scan first.
    if (!rec || rec->GetState() != STAT_FREE) {
        Unlock();
        LinkLog(LINK_INFO, "OpenModule() end");
        return false;
    }
    // The address is copied because the lock must be released before Scan: the scan itself and the
    // handling of its answers take the table lock, partly for writing.
    CopyMacAddress(rec->ModuleMac(), mac);
    adapter = rec->Interface();
    rec->ResetChannel();
    Unlock();
    // Set before the scan, because HandleScanReply reads it when the answer arrives and then
    // leaves out the empty record it would send.
    m_quietOpen = quiet;
    Scan(mac, adapter);
    bool ok = false;
    ReadLock();
    // Looked up anew, since the scan may have erased a module that was silent for too long. The
    // state decides here, not Scan's result, which can be true because of another module.
    rec = FindModule(handle);
    if (rec && rec->GetState() == STAT_RESCOM) {
        // The scan suspended the adapters it had used, so an open module needs a Resume of its
        // own; CloseModule matches it with a Suspend.
        if (rec->Interface())
            rec->Interface()->Resume();
        rec->SetModStat(STAT_CONNECTED);
        LinkLog(LINK_INFO, "OpenModule() ok");
        LinkCounters::Increment(CNT_OPENED);
        ok = true;
    }
    Unlock();
    m_quietOpen = false;
    LinkLog(LINK_INFO, "OpenModule() end");
    return ok;
}

bool KestInternal::CloseModule(uint32_t handle)
{
    LinkLog(LINK_INFO, "CloseModule() start");
    ReadLock();
    ModuleInfo* rec = FindModule(handle);
    const int s = rec ? rec->GetState() : STAT_DOWN;
    if (!rec || !(s == STAT_CONNECTED || s == STAT_UPDATE || s == STAT_BROKEN)) {
        Unlock();
        if (!rec)
            SetDriverError(DriverErrorCode::ModuleNotFound);
        return false;
    }
    // The end frame is sent before the channel is reset, while the connection's state is still in
    // place.
    rec->SendEndcom();
    // A module closed during an update or after a break is marked down, so OpenModule refuses it
    // until a scan has found it again.
    rec->SetModStat(s == STAT_CONNECTED ? STAT_FREE : STAT_DOWN);
    rec->ResetChannel();
    if (rec->Interface())
        rec->Interface()->Suspend();
    LinkCounters::Increment(CNT_CLOSED);
    Unlock();
    LinkLog(LINK_INFO, "CloseModule() end");
    return true;
}

bool CheckDriverService(std::string* message, const std::function<std::string(const char*)>& translate)
{
    std::string why;
    if (PacketDriver::CanOpenRawSocket(&why))
        return true;
    if (message) {
        // The account may have no entry; the command in the message then shows a placeholder for
        // the user name.
        const passwd* account = getpwuid(getuid());
        const char* user = account ? account->pw_name : nullptr;
        const auto text = [&translate](const char* english) {
            // An empty function object must not be called, so the English text is used without a
            // translator.
            return translate ? translate(english) : std::string(english);
        };
        const std::string group = RawSocketProtocol::kGroup;
        *message = text(TextMark("Cannot open the network packet driver")) + " (" + why + ").\n\n" +
                   text(TextMark("Raw network access is given to the members of the group")) + " " + group + ".\n" +
                   text(TextMark("An administrator adds the operator with")) + "\nsudo adduser " +
                   (user && *user ? user : "<user>") + " " + group + "\n" +
                   text(TextMark("and the operator logs in again."));
    }
    return false;
}
