/*
 * Turns calls on a module handle into link records and reads back what the module has reported. A
 * typical call looks up the ModuleInfo through m_layer, checks and encodes its arguments in a
 * LinkRecord and sends that at once or bundled. A handle comes from SearchModule or the
 * free-module calls, and OpenModule connects it. SetAcceleration stores the maximum velocity that
 * SetVelocity and VelocityToRaw scale by. Failures are noted in the module's error record or the
 * driver's, and GetLastError hands them out.
 */
#include "driver/DoriVozevu.h"

#include "driver/KestInternal.h"
#include "driver/LinkFrame.h"
#include "driver/LinkLog.h"
#include "driver/LinkRecord.h"
#include "driver/ModuleInfo.h"
#include "driver/ModuleState.h"
#include "foundation/Log_Client.h"
#include "foundation/encryptions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Call counters of the diagnostic block (byte offsets).
constexpr int kCntSetAcceleration = 80;
// The offsets advance by four because the block is attached as 32-bit counters.
constexpr int kCntSetVelocity = 84;
constexpr int kCntSetPosition = 88;
constexpr int kCntSetPwm = 92;
constexpr int kCntSetOutputs = 96;
constexpr int kCntGetPosition = 100;
constexpr int kCntGetInputs = 104;
constexpr int kCntPollStatus = 108;
constexpr int kCntClearBuffer = 112;
constexpr int kCntSetFeedOverride = 116;

// KeepAlive without force sends a NOP only after more than this idle time, 20 ms.
constexpr int kKeepAliveIdleMicros = 20000;
// RequestStatus leaves the link alone until it has been quiet for longer than this, 4 ms.
constexpr int kStatusIdleMicros = 4000;
constexpr int kStatusRepeats = 4;
// VelocityToRaw accepts a velocity this little above the maximum, so rounding noise in the caller
// is no range error; the result is still 65535.
constexpr double kVelocityTolerance = 1.0000076295109483;
constexpr uint16_t kModbusWaiting = 0x10;
// Upper limit of 15 s for the calls that wait until their frames are acknowledged.
constexpr int kWaitAckMillis = 15000;
const uint8_t kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The driver side's log client: part of the process-wide log, made by the
// first facade built on the network and kept to the end of the process.
std::unique_ptr<Log_Client>& DriverLogClient()
{
    // Starts empty; the default constructor of the facade fills it once.
    static std::unique_ptr<Log_Client> client;
    return client;
}

void RangeError(ModuleInfo* module)
{
    SetError(module->ErrorRecord(), DriverErrorCode::RangeError, 0);
}

// Refused arguments are a range error of the module; true when refused.
bool RangeRefused(ModuleInfo* module, bool refused)
{
    if (refused)
        RangeError(module);
    return refused;
}

// A record the channel refused (link broken or down while sending).
bool Sent(ModuleInfo* module, bool ok)
{
    if (!ok)
        SetError(module->ErrorRecord(), DriverErrorCode::WrongState, 0, ": record not sent");
    // The result passes through unchanged, so callers can return it directly and the failure is
    // already recorded.
    return ok;
}

// Sends a record whose arguments were checked while building it; refused
// arguments are a range error and send nothing.
bool SendUnlessRefused(ModuleInfo* module, bool refused, const LinkRecord& record)
{
    if (RangeRefused(module, refused))
        return false;
    return Sent(module, module->SendImmediate(record));
}

// A module that is already connected or updating still counts as found, though OpenModule later
// accepts a free one only.
bool IsAcceptedBySearch(int state)
{
    return state == STAT_FREE || state == STAT_CONNECTED || state == STAT_UPDATE;
}
} // namespace

DoriVozevu::DoriVozevu() : m_layer(nullptr)
{
    // The log is set up before the layer is created, so that whatever the layer logs while it is
    // built has somewhere to go.
    auto& client = DriverLogClient();
    if (!client) {
        client = std::make_unique<Log_Client>();
        client->MapSharedMemory();
        client->SetMask(0x200);
        client->SetLevel(15);
        // Comes after the default mask and level, so the chosen options are not overwritten by
        // them.
        TakeChosenLogOptions(*client);
        SetLogClient(client.get());
        // The counters live in the log client's status block, which is why the client has to
        // outlast every facade.
        LinkCounters::Attach(reinterpret_cast<uint32_t*>(client->GetStatusBlock()));
        SetLinkLogSink([](int code, const char* text) { LogPrintf(code, "%s", text); }, 15);
    }
    m_layer = new KestInternal();
    LinkLog(LINK_INFO, "Creator MainThread self=%04X thread=%d",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(pthread_self())) & 0xFFFF),
            static_cast<int>(syscall(SYS_gettid)));
}

// Takes ownership of `layer`, which the destructor deletes, and does no log setup.
DoriVozevu::DoriVozevu(KestInternal* layer) : m_layer(layer)
{}

DoriVozevu::~DoriVozevu()
{
    delete m_layer;
}

// ---------------------------------------------------------------------------
// Connection and discovery

bool DoriVozevu::ReopenAdapters()
{
    return m_layer != nullptr && m_layer->ReopenAdapters();
}

uint32_t DoriVozevu::SearchModule(const uint8_t mac[6])
{
    LinkLog(LINK_INFO, "SearchModule() start");
    if (mac == nullptr)
        return 0;
    // The handle is computed from the address alone, so the table can be searched before any scan.
    const uint32_t handle = MacToKey(mac);
    // The read lock covers just the lookup and the state test, so it is not held while the scan
    // runs between two calls.
    auto known = [&] {
        m_layer->ReadLock();
        ModuleInfo* module = m_layer->FindModule(handle);
        const bool ok = module != nullptr && IsAcceptedBySearch(module->GetState());
        m_layer->Unlock();
        return ok;
    };
    // A module already in the table is returned without a scan. After a successful scan the table
    // is asked again, because the module may be in a state the search does not accept.
    if (known() || (m_layer->Scan(mac, nullptr) && known())) {
        LinkLog(LINK_INFO, "SearchModule() ok");
        return handle;
    }
    LinkLog(LINK_INFO, "SearchModule() fail");
    return 0;
}

uint32_t DoriVozevu::FirstFreeModule()
{
    // The scan's result is not used: a free module found earlier may still be in the table. A
    // handle of 0 means there is none.
    m_layer->Scan(kBroadcastMac, nullptr);
    m_layer->ReadLock();
    const uint32_t handle = m_layer->FindFreeModule(0);
    m_layer->Unlock();
    return handle;
}

// Does not scan, but continues in the table as it stands. With free modules 10 and 30 and a busy
// 20 between them, handle 10 finds 10 again from position 0, then 30 from position 1, and returns
// 30.
uint32_t DoriVozevu::NextFreeModule(uint32_t handle)
{
    const size_t count = m_layer->ModuleCount();
    uint32_t next = 0;
    m_layer->ReadLock();
    // The table is ordered by handle, so the first free module found from a
    // position grows with the position.
    for (size_t position = 0; position < count; ++position) {
        const uint32_t found = m_layer->FindFreeModule(position);
        if (found == 0)
            break;
        // Strictly greater, so the module passed in is not returned again.
        if (found > handle) {
            next = found;
            break;
        }
    }
    m_layer->Unlock();
    return next;
}

bool DoriVozevu::OpenModule(uint32_t handle, bool quiet)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    // STAT_DOWN is just a filler for an unknown module, which is reported separately below. The
    // state is copied under the lock, and the lock is given up before the layer opens the module.
    const int state = module != nullptr ? module->GetState() : STAT_DOWN;
    m_layer->Unlock();
    if (module == nullptr) {
        // An unknown handle has no module record to hold the error, so it goes into the driver's
        // own record.
        SetError(m_layer->DriverError(), DriverErrorCode::ModuleNotFound, 0);
        return false;
    }
    if (state != STAT_FREE) {
        SetError(module->ErrorRecord(), DriverErrorCode::WrongState, 0);
        return false;
    }
    // Reached only with a free module, so a second open of a connected one is refused above with
    // no traffic.
    if (!m_layer->OpenModule(handle, quiet)) {
        SetError(module->ErrorRecord(), DriverErrorCode::WrongState, 0, ": no answer to the connection scan");
        return false;
    }
    return true;
}

bool DoriVozevu::CloseModule(uint32_t handle)
{
    ModuleInfo* module = m_layer->GetModule(handle, true);
    if (module == nullptr)
        return false;
    if (!m_layer->CloseModule(handle)) {
        SetError(module->ErrorRecord(), DriverErrorCode::WrongState, 0);
        return false;
    }
    return true;
}

bool DoriVozevu::GetModuleInfo(uint32_t handle, ModuleInfoRecord* out, size_t size)
{
    if (out == nullptr)
        return false;
    // Filled under the lock and copied out after it, so the caller's memory is touched only once
    // the lock is gone.
    ModuleInfoRecord record;
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    if (module != nullptr)
        module->GetInfoRecord(record);
    m_layer->Unlock();
    if (module == nullptr) {
        SetError(m_layer->DriverError(), DriverErrorCode::ModuleNotFound, 0);
        // The handle is cleared when the buffer has room for it, so a caller that ignores the
        // result does not take old contents for a module.
        if (size >= sizeof(out->handle))
            out->handle = 0;
        return false;
    }
    // A shorter buffer gets the leading part of the record; in a longer one the bytes behind the
    // record stay as they were.
    std::memcpy(out, &record, std::min(size, sizeof(record)));
    return true;
}

// Keeps a connected module from falling silent. With `force` it is a full round trip: the NOP goes
// out regardless of idle time, and the call returns true only when everything sent is
// acknowledged.
bool DoriVozevu::KeepAlive(uint32_t handle, bool force)
{
    ModuleInfo* module = m_layer->GetModule(handle, true);
    if (module == nullptr)
        return false;
    switch (module->GetState()) {
    case STAT_CONNECTED:
        // Frames still waiting for their answer are repeated anyway; another
        // NOP would only fill the window, and with it full the caller waits.
        if (force || (module->GetIdleMicros() > kKeepAliveIdleMicros && module->UsedFrames() == 0)) {
            if (!Sent(module, module->SendImmediate(LinkRecord::Nop())))
                return false;
        }
        if (force && !module->WaitAllAcked(kWaitAckMillis)) {
            SetError(module->ErrorRecord(), DriverErrorCode::WrongState, 0, ": not acknowledged");
            return false;
        }
        return true;
    // During an update no NOP is added; the call just waits until the frames already sent are
    // acknowledged.
    case STAT_UPDATE:
        if (!module->WaitAllAcked(kWaitAckMillis)) {
            SetError(module->ErrorRecord(), DriverErrorCode::WrongState, 0, ": not acknowledged");
            return false;
        }
        return true;
    default:
        return false;
    }
}

// True says that nothing failed, not that a new request went out: a link active within the last 4
// ms or a repeated frame also gives true.
bool DoriVozevu::RequestStatus(uint32_t handle)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    // At most one request a tick. With frames unanswered the oldest goes
    // again, a few times at most (the time-outs take over then): its answer
    // brings the status and tells what the module misses, and a new frame
    // behind a lost one would only wait for it in the module.
    if (module->GetQuietMicros() <= kStatusIdleMicros || module->RepeatOldest(kStatusRepeats))
        return true;
    return Sent(module, module->SendImmediate(LinkRecord::Nop()));
}

// An unknown handle is not reported as bad.
bool DoriVozevu::IsConnectionBad(uint32_t handle)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    const bool bad = module != nullptr && module->ConnectionIsBad();
    m_layer->Unlock();
    return bad;
}

// An unknown handle gives 0 and leaves `moduleQueue` untouched.
int DoriVozevu::LinkStallMicros(uint32_t handle, int* moduleQueue)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    m_layer->Unlock();
    // Without the table's lock: the module's answers waiting unread may be
    // routed on this thread (records outlive the table).
    return module != nullptr ? module->StallMicros(moduleQueue) : 0;
}

// `why` is not written when the handle is unknown, so the caller should set it beforehand.
uint32_t DoriVozevu::LinkImplausible(uint32_t handle, const char** why)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    const uint32_t n = module != nullptr ? module->Implausible(why) : 0;
    m_layer->Unlock();
    return n;
}

std::string DoriVozevu::LinkGiveUpReason(uint32_t handle)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    // The text is copied while the lock is held, and an unknown handle gives an empty string.
    std::string why = module != nullptr ? module->GiveUpReason() : std::string();
    m_layer->Unlock();
    return why;
}

int DoriVozevu::FramesOutstanding(uint32_t handle)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    const int used = module != nullptr ? module->UsedFrames() : 0;
    m_layer->Unlock();
    return used;
}

bool DoriVozevu::LimitLinkWaits(uint32_t handle, int marginMicros)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    if (module != nullptr)
        module->LimitWaits(marginMicros);
    m_layer->Unlock();
    // The error is set after the lock is released; an unknown handle is the one failure reported
    // here.
    if (module == nullptr)
        SetError(m_layer->DriverError(), DriverErrorCode::ModuleNotFound, 0);
    return module != nullptr;
}

void DoriVozevu::GiveUpLink(uint32_t handle)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    // Only a connected module is marked broken; one that is free or in an update keeps its state.
    if (module != nullptr && module->GetState() == STAT_CONNECTED) {
        LinkLog(LINK_ERROR, "GiveUpLink %08X", handle);
        module->SetModStat(STAT_BROKEN);
    }
    m_layer->Unlock();
}

bool DoriVozevu::GetLastError(uint32_t handle, DriverErrorRecord* out, size_t size)
{
    if (out == nullptr)
        return false;
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    // The module's own pending error goes first. The driver's record is used when the module is
    // unknown or has nothing pending, so a second call can bring out the driver's error.
    DriverErrorRecord& chosen =
        module != nullptr && module->ErrorRecord().number != 0 ? module->ErrorRecord() : m_layer->DriverError();
    bool pending = chosen.number != 0;
    if (pending) {
        // The number is cleared once the copy is taken, so each error is handed out once.
        DriverErrorRecord copy = chosen;
        chosen.number = 0;
        std::memcpy(out, &copy, std::min(size, sizeof(copy)));
        // The readable text is added only when the whole record fits, because GetErrorText writes
        // the full detail field. It reads from the copy and leaves the number in `out` alone.
        if (size >= sizeof(copy))
            GetErrorText(&copy, out);
    }
    m_layer->Unlock();
    // With nothing pending the caller finds number 0, provided its buffer holds that field.
    if (!pending && size >= sizeof(out->number))
        out->number = 0;
    return pending;
}

void DoriVozevu::GetErrorText(const DriverErrorRecord* in, DriverErrorRecord* out)
{
    if (in == nullptr || out == nullptr)
        return;
    // 256 bytes at most, terminator included.
    std::string text = DriverErrorText(in->number);
    // The detail is added as a suffix, such as ": not acknowledged", and strnlen copes with a
    // field that has no terminator. Since the text is complete before `out` is written, both
    // pointers may name the same record.
    text.append(in->detail, strnlen(in->detail, sizeof(in->detail)));
    // One byte is kept back for the terminator, which the memset below supplies.
    text.resize(std::min(text.size(), sizeof(out->detail) - 1));
    std::memset(out->detail, 0, sizeof(out->detail));
    std::memcpy(out->detail, text.data(), text.size());
}

// ---------------------------------------------------------------------------
// Motion

bool DoriVozevu::SetPosition(uint32_t handle, const int32_t* counts, int n, uint16_t* reference, int* level)
{
    LinkCounters::Increment(kCntSetPosition);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    // One to six axes; the check comes before the counts are read.
    if (RangeRefused(module, counts == nullptr || n < 1 || n > 6))
        return false;
    // Read before the new record is sent, so the level does not include this position.
    if (level != nullptr)
        module->GetStatus(level, nullptr);
    LinkRecord record;
    const uint16_t ref = module->NextReference();
    record.Positions(ref, counts, n);
    // The caller gets the reference even when the send then fails, so it counts only together with
    // a true result.
    if (reference != nullptr)
        *reference = ref;
    return Sent(module, module->SendBundled(record));
}

bool DoriVozevu::SetVelocity(uint32_t handle, double velocity)
{
    LinkCounters::Increment(kCntSetVelocity);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkLog(LINK_DEBUG, "SetVelocity 1");
    const double vmax = module->GetMaxVelocity();
    // The tests run from left to right, so EncodeVelocity sees a value only after NaN, negative
    // values and a missing maximum are ruled out. Written as !(vmax > 0), the test also catches a
    // NaN maximum.
    uint16_t raw = 0;
    // Without a known maximum only a standstill can be encoded.
    if (RangeRefused(module, std::isnan(velocity) || velocity < 0 || (!(vmax > 0) && velocity > 0) ||
                                 !EncodeVelocity(velocity, vmax, &raw)))
        return false;
    LinkRecord record;
    record.Velocity(raw);
    const bool ok = Sent(module, module->SendBundled(record));
    LinkLog(LINK_DEBUG, "SetVelocity 2");
    return ok;
}

// Scales to 0..65535 of the module's maximum and truncates: 50 of 200 is 16383.75 and becomes
// 16383. An unknown handle, NaN and anything not above zero give 0 without a range error from
// here.
int DoriVozevu::VelocityToRaw(uint32_t handle, double velocity)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr || std::isnan(velocity) || velocity <= 0)
        return 0;
    const double vmax = module->GetMaxVelocity();
    if (!(vmax > 0) || velocity > vmax * kVelocityTolerance) {
        RangeError(module);
        // The full-scale value is also a valid result, so it is the range error that tells a
        // refused velocity from the maximum.
        return 0xFFFF;
    }
    return std::min(0xFFFF, static_cast<int>(std::trunc(65535.0 * velocity / vmax)));
}

bool DoriVozevu::SetAcceleration(uint32_t handle, double acceleration, double vmax, double filterTime,
                                 double estopAcceleration, double thirdTime)
{
    LinkCounters::Increment(kCntSetAcceleration);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    uint16_t accelRaw = 0, filterRaw = 0, thirdRaw = 0, estopRaw = 0;
    // The comparisons are negated so that NaN fails them as well. Both times may be zero, while
    // the acceleration and the maximum velocity must be above it.
    if (RangeRefused(module, !(acceleration > 0) || !(vmax > 0) || !(filterTime >= 0) || !(thirdTime >= 0) ||
                                 std::isnan(estopAcceleration) ||
                                 !EncodeAcceleration(vmax, acceleration, filterTime, thirdTime, estopAcceleration,
                                                     &accelRaw, &filterRaw, &thirdRaw, &estopRaw)))
        return false;
    // Stored only after the encoding succeeded, so a refused call leaves the scale of later
    // velocities as it was.
    module->SetMaxVelocity(vmax);
    LinkRecord record;
    record.Acceleration(accelRaw, filterRaw, thirdRaw, estopRaw, module->V135());
    return Sent(module, module->SendBundled(record));
}

bool DoriVozevu::SetAxisPosition(uint32_t handle, int axis, int32_t count)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // `record` is passed by reference and so is filled before the function body runs, whatever the
    // order of the arguments. The axis is tested before the encoder sees it.
    return SendUnlessRefused(module, axis < 0 || axis > 5 || !record.SetAxisPosition(axis, count), record);
}

bool DoriVozevu::SetAxisStepLimits(uint32_t handle, const int32_t* counts, int n)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    // No record is built here: the limits go to the ModuleInfo, and the call reports success once
    // the module is found.
    module->SetAxisStepLimits(counts, n);
    return true;
}

bool DoriVozevu::StopMotion(uint32_t handle)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    // Takes the immediate path, unlike the positions and velocities, which are bundled.
    return module != nullptr && Sent(module, module->SendImmediate(LinkRecord::Simple(CMD_STOP)));
}

bool DoriVozevu::ClearBuffer(uint32_t handle)
{
    LinkCounters::Increment(kCntClearBuffer);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    return module != nullptr && Sent(module, module->SendImmediate(LinkRecord::Simple(CMD_CLEAR_BUFFER)));
}

bool DoriVozevu::SendNop(uint32_t handle)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    return module != nullptr && Sent(module, module->SendImmediate(LinkRecord::Nop()));
}

bool DoriVozevu::SetFeedOverride(uint32_t handle, double percent)
{
    LinkCounters::Increment(kCntSetFeedOverride);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // The record's own encoder decides which percentages are valid; its refusal becomes a range
    // error and nothing is sent.
    return SendUnlessRefused(module, !record.FeedOverride(percent), record);
}

bool DoriVozevu::SetSpindleOverride(uint32_t handle, double percent)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    return SendUnlessRefused(module, !record.SpindleOverride(percent), record);
}

bool DoriVozevu::SetHandwheelMode(uint32_t handle, double velocity, double vmax, double time5ms, double time125us)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // The two times are checked here only with a velocity above zero, so a call with zero velocity
    // need not supply meaningful ones. The encoder can still refuse.
    const bool refused = std::isnan(velocity) || (velocity > 0 && (!(time5ms >= 0) || !(time125us >= 0))) ||
                         !record.HandwheelMode(velocity, vmax, time5ms, time125us);
    return SendUnlessRefused(module, refused, record);
}

bool DoriVozevu::HandwheelJogTo(uint32_t handle, int32_t first, const int32_t* targets, int n)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // The pointer and the count are tested before the encoder reads the targets.
    const bool refused = targets == nullptr || n < 1 || n > 6 || !record.HandwheelTarget(first, targets, n);
    return SendUnlessRefused(module, refused, record);
}

bool DoriVozevu::SendStopMasks(uint32_t handle, uint32_t selectMask, uint32_t stateMask, uint32_t estopMask)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // There is no range to refuse, since each mask is a plain 32-bit pattern.
    record.StopMasks(selectMask, stateMask, estopMask, module->V135());
    return Sent(module, module->SendImmediate(record));
}

bool DoriVozevu::SetThc(uint32_t handle, const ThcSettings& settings)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // Equal limits are refused as well as swapped ones, and an acceleration of 50 is the lowest
    // accepted.
    const bool refused = !(settings.lowerLimit < settings.upperLimit) || settings.acceleration < 50 ||
                         !(settings.velocity > 0) || !record.Thc(settings);
    return SendUnlessRefused(module, refused, record);
}

bool DoriVozevu::GetPosition(uint32_t handle, int32_t* counts, int n, uint16_t* reference)
{
    LinkCounters::Increment(kCntGetPosition);
    ModuleInfo* module = m_layer->GetModule(handle, true);
    if (module == nullptr)
        return false;
    // Zero axes are allowed with a null `counts`, for a caller that wants the reference alone. A
    // range error here goes into the driver's record, not the module's.
    if (n < 0 || n > 6 || (n > 0 && counts == nullptr)) {
        SetError(m_layer->DriverError(), DriverErrorCode::RangeError, 0);
        return false;
    }
    module->GetPositions(counts, n, reference);
    return true;
}

bool DoriVozevu::ReadDravelWheel(uint32_t handle, int32_t* value)
{
    if (value == nullptr) {
        SetError(m_layer->DriverError(), DriverErrorCode::RangeError, 0);
        return false;
    }
    // The value is the first of the module's position counts, so this also counts as a GetPosition
    // call in the diagnostic block.
    return GetPosition(handle, value, 1, nullptr);
}

// ---------------------------------------------------------------------------
// Outputs, parameters and data

bool DoriVozevu::SetOutputs(uint32_t handle, uint16_t word, uint16_t* reference, bool collect)
{
    LinkCounters::Increment(kCntSetOutputs);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    // The reference number is drawn inside SendReferenced, so the record is filled by a callback
    // that receives it.
    return SendReferenced(
        handle, module, [&](LinkRecord& record, uint16_t ref) { record.Outputs(ref, word); }, reference, collect);
}

bool DoriVozevu::SetPwm(uint32_t handle, double dutyPercent, uint16_t* reference, bool collect, double value)
{
    LinkCounters::Increment(kCntSetPwm);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    // NaN is stopped here because the callback below returns nothing and could not report a
    // refusal.
    if (RangeRefused(module, std::isnan(dutyPercent) || std::isnan(value)))
        return false;
    const bool newer = module->NewerThan131();
    return SendReferenced(
        handle, module, [&](LinkRecord& record, uint16_t ref) { record.Pwm(ref, dutyPercent, value, newer); },
        reference, collect);
}

bool DoriVozevu::SetOutputSynced(uint32_t handle, int bit, bool state, uint16_t* reference, bool collect)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    // The limit keeps the cast to one byte exact; 256 would otherwise turn into bit 0.
    if (RangeRefused(module, bit < 0 || bit > 255))
        return false;
    return SendReferenced(
        handle, module,
        [&](LinkRecord& record, uint16_t ref) { record.SyncedOutput(ref, static_cast<uint8_t>(bit), state); },
        reference, collect);
}

// Common path of the outputs that carry a reference: draw a number, let `build` fill the record,
// pass the number to the caller, then send. As with SetPosition, the reference is written before
// the result of the send is known.
bool DoriVozevu::SendReferenced(uint32_t handle, ModuleInfo* module,
                                const std::function<void(LinkRecord&, uint16_t)>& build, uint16_t* reference,
                                bool collect)
{
    LinkRecord record;
    const uint16_t ref = module->NextReference();
    build(record, ref);
    if (reference != nullptr)
        *reference = ref;
    // A collecting caller gets no standstill velocity, so it can line up the output with the
    // motion records it sends itself.
    if (collect)
        return Sent(module, module->SendBundled(record));
    // The standstill velocity behind it makes the module take the output now.
    if (!Sent(module, module->SendImmediate(record)))
        return false;
    // Zero can be encoded without a known maximum, so this also works before SetAcceleration. The
    // call succeeds only if both records were sent.
    return SetVelocity(handle, 0.0);
}

bool DoriVozevu::UBufOutput(uint32_t handle, int bit, bool state)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    if (RangeRefused(module, bit < 0 || bit > 255))
        return false;
    LinkRecord record;
    record.UbufOutput(static_cast<uint8_t>(bit), state);
    LinkLog(LINK_DEBUG, "UBufOutput c=%d l=%d, b=%d s=%d", record.type, record.len, bit, state ? 1 : 0);
    // Goes out at once, with no reference and no velocity record behind it, unlike
    // SetOutputSynced.
    return Sent(module, module->SendImmediate(record));
}

// `pairs` must hold two bytes for each of the `count` pairs, the layout
// CorvaneModule::GetPinFunctionTable delivers.
bool DoriVozevu::SendMappingPairs(uint32_t handle, const uint8_t* pairs, int count)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    if (RangeRefused(module, pairs == nullptr || count < 0))
        return false;
    // Pair 1 is made of bytes 2 and 3. A count of zero sends nothing and succeeds; when a send
    // fails, the pairs before it have already been handed over.
    for (int i = 0; i < count; ++i) {
        LinkRecord record;
        record.MappingPair(pairs[2 * i], pairs[2 * i + 1]);
        if (!Sent(module, module->SendBundled(record)))
            return false;
    }
    return true;
}

bool DoriVozevu::SetDisplayText(uint32_t handle, uint16_t word, const uint8_t* text, int length)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    if (text == nullptr || length < 1 || length > kMaxDisplayBytes) {
        // Said out loud: a caller that ignores the result would lose the text unseen.
        LinkLog(LINK_WARN, "SetDisplayText refused: %d bytes (1 to %d)", length, kMaxDisplayBytes);
        SetError(module->ErrorRecord(), DriverErrorCode::RangeError, 0, ": display text must have 1 to 60 bytes");
        return false;
    }
    LinkRecord record;
    record.type = CMD_DISPLAY_TEXT;
    // The length covers the two bytes of `word` and the text, so five bytes of text give 7.
    record.len = static_cast<uint8_t>(2 + length);
    LinkFrame::Put16(record.data, word);
    std::memcpy(record.data + 2, text, static_cast<size_t>(length));
    return Sent(module, module->SendBundled(record));
}

// Builds a line of three lead bytes, the encoded text and a closing zero. The result leaves out
// that zero, so `out` needs one byte more: five encoded bytes give 8, with the zero at out[8].
int DoriVozevu::FormatDisplayLine(const char* text, uint8_t* out)
{
    out[0] = 0xFF;
    out[2] = 0x00;
    // Null and empty text both give the short form, which differs in its second byte and has no
    // text.
    if (text == nullptr || text[0] == '\0') {
        out[1] = 0x01;
        out[3] = 0;
        return 3;
    }
    out[1] = 0x02;
    // Zero-filled and one longer than the copy, because strncpy adds no terminator when the text
    // reaches the limit.
    char cut[kMaxDisplayChars + 1] = {};
    std::strncpy(cut, text, kMaxDisplayChars);
    uint8_t encoded[61] = {};
    const int n = FormatDisplayText(encoded, cut);
    std::memcpy(out + 3, encoded, static_cast<size_t>(n));
    out[3 + n] = 0;
    return 3 + n;
}

bool DoriVozevu::SetParameter(uint32_t handle, uint16_t id, const int32_t* values, int n)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // The encoder checks the values and the count; what it refuses becomes a range error.
    return SendUnlessRefused(module, !record.SetParameter(id, values, n), record);
}

bool DoriVozevu::GetParameter(uint32_t handle, uint16_t id, int32_t* values, int n)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // A null `values` is accepted only when no values are asked for.
    if (RangeRefused(module, (n > 0 && values == nullptr) || !record.GetParameter(id, n)))
        return false;
    // Taken before the send, so that a reply arriving at once still shows as an increase.
    const uint64_t repliesBefore = module->ParReplyCount();
    if (!Sent(module, module->SendImmediate(record)))
        return false;
    if (!module->WaitAllAcked(kWaitAckMillis)) {
        // Not even acknowledged: the link's fault, not the module's answer.
        SetError(module->ErrorRecord(), DriverErrorCode::WrongState, 0, ": not acknowledged");
        return false;
    }
    // Values held from an earlier query would be stale: only a reply that
    // arrived since this query counts.
    if (module->ParReplyCount() == repliesBefore) {
        // The request was acknowledged but no parameter reply came with it, which is a different
        // error from a link that does not answer.
        SetError(module->ErrorRecord(), DriverErrorCode::NoReply, 0);
        return false;
    }
    module->GetParValues(values, n);
    return true;
}

// Sends no request; the caller gets the input word the ModuleInfo holds at this moment.
bool DoriVozevu::GetInputs(uint32_t handle, uint32_t* word)
{
    LinkCounters::Increment(kCntGetInputs);
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    if (RangeRefused(module, word == nullptr))
        return false;
    *word = module->GetInputs();
    return true;
}

bool DoriVozevu::PollStatus(uint32_t handle, int* level, uint16_t* flags)
{
    LinkCounters::Increment(kCntPollStatus);
    ModuleInfo* module = m_layer->GetModule(handle, true);
    if (module == nullptr)
        return false;
    // Either pointer may be null, but not both, as there would be nothing to deliver.
    if (RangeRefused(module, level == nullptr && flags == nullptr))
        return false;
    const uint16_t status = module->GetStatus(level, flags);
    // The module has Modbus data waiting, so polling also fetches it; ReadModbusReply then picks
    // it up.
    if (status & kModbusWaiting) {
        if (!Sent(module, module->SendImmediate(LinkRecord::Simple(CMD_MODBUS_FETCH))))
            return false;
        // Cleared only after the fetch was sent: a failed send leaves the flag set for the next
        // poll, and a successful one is not repeated for the same data.
        module->ClearStatusModbus();
    }
    return true;
}

bool DoriVozevu::SendModbus(uint32_t handle, const uint8_t* request, int length)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    // Only sends the request. The reply is fetched by a later PollStatus and read with
    // ReadModbusReply.
    return SendUnlessRefused(module, !record.ModbusRequest(request, length), record);
}

bool DoriVozevu::ReadModbusReply(uint32_t handle, uint8_t* buffer, int size)
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    if (RangeRefused(module, buffer == nullptr || size <= 0))
        return false;
    // False covers an empty reply as well as refused arguments, and the number of bytes read is
    // not passed on.
    return module->ReadModbusData(buffer, size) > 0;
}

bool DoriVozevu::SetUpdateKey(uint32_t handle, const uint8_t key[128])
{
    ModuleInfo* module = m_layer->GetModule(handle, false);
    if (module == nullptr)
        return false;
    LinkRecord record;
    if (RangeRefused(module, key == nullptr || !record.UpdateKey(key)))
        return false;
    if (!Sent(module, module->SendImmediate(record)))
        return false;
    // The state changes only after the key was sent. From then on WriteFirmwareBlock accepts
    // blocks and KeepAlive stops adding NOPs.
    module->SetModStat(STAT_UPDATE);
    return true;
}

bool DoriVozevu::WriteFirmwareBlock(uint32_t handle, uint32_t address, int length, const uint8_t* data)
{
    m_layer->ReadLock();
    ModuleInfo* module = m_layer->FindModule(handle);
    m_layer->Unlock();
    if (module == nullptr) {
        SetError(m_layer->DriverError(), DriverErrorCode::ModuleNotFound, 0);
        return false;
    }
    LinkRecord record;
    // Blocks are taken only in the update state, so SetUpdateKey has to come first. Addresses are
    // multiples of 32: 0x20 passes and 0x30 is refused. The limit 0x8000 fits 16 bits, so the cast
    // loses nothing.
    const bool refused = module->GetState() != STAT_UPDATE || address > 0x8000 || address % 32 != 0 ||
                         !record.FirmwareBlock(static_cast<uint16_t>(address), data, length);
    return SendUnlessRefused(module, refused, record);
}

// Continues from `crc`, so data can be fed in pieces by passing each result on. A length of zero
// returns `crc` unchanged.
uint32_t DoriVozevu::UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        // Crc32 is given an int length, so the data goes in steps of at most 2^30 bytes; 3 GiB
        // takes three.
        const int chunk = static_cast<int>(std::min<size_t>(length, 1u << 30));
        crc = encryptions::Crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= static_cast<size_t>(chunk);
    }
    return crc;
}
