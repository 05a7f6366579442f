/*
 * Runs the cyclic exchange: registers that are due leave a heap, are packed into one batch and
 * sent, and the replies are matched to them by position. Poll advances the tick, then resends a
 * pending batch, or checks for a reply and, once the line is free, dispatches the next batch.
 * Entry i of m_buffer belongs to m_batch[i] until the results are handled. Failures are counted
 * per device and for the line as a whole. m_mutex guards this state; the helpers expect it to be
 * held, while PollLocked takes it itself.
 */
#include "modbus/Modbus.h"

#include "foundation/Clock.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/Print.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"
#include "io/IoMapping.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusLink.h"
#include "modbus/ModbusRegister.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kLogError = 0x2001;
constexpr int kLogMessage = 0x2003;
constexpr int kLogDump = 0x2004;
constexpr int kLogDebug = 0x2006;

constexpr int kReadFunction = 3;
constexpr int kWriteFunction = 16;
constexpr int kReadException = 0x83;
constexpr int kWriteException = 0x90;

// Ticks are compared by their signed distance, so the order survives the wrap.
bool DueBefore(uint32_t a, uint32_t b)
{
    // With a = 0xFFFFFFFE and b = 1 the difference is 0xFFFFFFFD, read as -3, so a comes first
    // although it is the larger number. This holds while the two are less than 2^31 ticks apart.
    return static_cast<int32_t>(a - b) < 0;
}

// std heap keeps the largest on top: "less" means due later.
bool DueLater(const ModbusRegister* a, const ModbusRegister* b)
{
    return DueBefore(static_cast<uint32_t>(b->GetDueTick()), static_cast<uint32_t>(a->GetDueTick()));
}

void PutWord(uint8_t* out, uint32_t word)
{
    // Modbus puts the high byte first. The casts drop everything above 16 bits, so a 32-bit value
    // takes two calls.
    out[0] = static_cast<uint8_t>(word >> 8);
    out[1] = static_cast<uint8_t>(word);
}

uint32_t GetWord(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) << 8 | in[1];
}

} // namespace

int Modbus::IntervalToTicks(int32_t ms)
{
    // Rounds to the nearest step of 40 ms: 100 ms gives 120 / 40 = 3 ticks, 50 ms gives 70 / 40 =
    // 1. The minimum of 1 keeps a read from falling due again in the tick that dispatched it,
    // which would make DispatchActions take it twice.
    const int64_t ticks = (std::clamp<int64_t>(ms, 0, kMaxInterval) + 20) / 40;
    return static_cast<int>(std::max<int64_t>(ticks, 1));
}

int32_t Modbus::GetTick() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int32_t>(m_tick);
}

void Modbus::SetTick(int32_t tick)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tick = static_cast<uint32_t>(tick);
}

bool Modbus::IsAwaitingReply() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_awaiting || m_sendPending;
}

bool Modbus::IsFaulted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures >= kFaultAfter;
}

int Modbus::GetFailureCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

bool Modbus::IsDeviceFaulted(int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const ModbusDevice* device = FindDeviceLocked(address);
    return device != nullptr && device->m_faulted;
}

int Modbus::GetQueueSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_queue.size());
}

// ---------------------------------------------------------------- schedule

void Modbus::Enqueue(ModbusRegister* reg, uint32_t due)
{
    // The flag mirrors membership in the heap. Callers make sure the register is not in it, since
    // a second entry would send it twice.
    reg->m_queued = true;
    reg->m_due = due;
    m_queue.push_back(reg);
    std::push_heap(m_queue.begin(), m_queue.end(), DueLater);
}

void Modbus::RebuildQueue()
{
    // Taking an element out of the middle or changing a due tick breaks the heap order that
    // push_heap and pop_heap rely on.
    std::make_heap(m_queue.begin(), m_queue.end(), DueLater);
}

void Modbus::ScheduleRead(ModbusRegister* reg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ScheduleReadLocked(reg);
}

void Modbus::ScheduleReadLocked(ModbusRegister* reg)
{
    // A queued read keeps its due tick. DispatchActions queues it again by itself, so one call is
    // enough to start the cycle.
    if (reg == nullptr || reg->m_write || reg->m_queued)
        return;
    const uint32_t due = m_tick + static_cast<uint32_t>(IntervalToTicks(reg->m_interval));
    LogMessage(kLogMessage, "ScheduleRead reg=%d t=%d", reg->m_number, static_cast<int32_t>(due));
    Enqueue(reg, due);
}

void Modbus::ScheduleWrite(ModbusRegister* reg, uint32_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ScheduleWriteLocked(reg, value);
}

void Modbus::ScheduleWriteLocked(ModbusRegister* reg, uint32_t value)
{
    if (reg == nullptr || !reg->m_write)
        return;
    // Stored even when the register is already queued: the frame is built from m_value at
    // dispatch, so several quick changes end in one write of the latest value. The new value also
    // gets its full number of retries.
    reg->m_value.store(value, std::memory_order_release);
    reg->m_retries = 0;
    if (reg->m_queued)
        return;
    const uint32_t due = m_tick + 1;
    LogMessage(kLogMessage, "ScheduleWrite reg=%d t=%d", reg->m_number, static_cast<int32_t>(due));
    Enqueue(reg, due);
}

void Modbus::ScheduleRead(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ScheduleReadLocked(FindRegisterLocked(key));
}

// A device that stopped answering leaves no value to trust.
bool Modbus::ReadsCurrent(const ModbusRegister* reg) const
{
    return reg != nullptr && (reg->m_device == nullptr || !reg->m_device->m_faulted);
}

bool Modbus::GetBit(uint32_t key, int bit) const
{
    if (bit < 0 || bit > 31)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const ModbusRegister* reg = FindRegisterLocked(key);
    return ReadsCurrent(reg) && (reg->GetValue() >> bit & 1u) != 0;
}

bool Modbus::GetValue(uint32_t key, uint32_t& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const ModbusRegister* reg = FindRegisterLocked(key);
    if (!ReadsCurrent(reg))
        return false;
    value = reg->GetValue();
    return true;
}

void Modbus::ScheduleWrite(uint32_t key, int bit, bool on)
{
    if (bit < 0 || bit > 31)
        return;
    // One lock spans reading the old value and storing the new one, so two callers that set
    // different bits of the same register do not undo each other.
    std::lock_guard<std::mutex> lock(m_mutex);
    ModbusRegister* reg = FindRegisterLocked(key);
    if (reg == nullptr)
        return;
    const uint32_t old = reg->GetValue();
    // With old = 0x05, bit 1 on gives 0x07 and bit 0 off gives 0x04.
    const uint32_t value = on ? old | 1u << bit : old & ~(1u << bit);
    // A write the device never confirmed is sent again even without a change.
    if (value != old || reg->m_unconfirmed)
        ScheduleWriteLocked(reg, value);
}

void Modbus::ClearSchedule()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearScheduleLocked();
}

void Modbus::ClearScheduleLocked()
{
    // The flags have to fall with the queue, or the schedule functions would take these registers
    // for queued and skip them.
    for (ModbusRegister* reg : m_queue)
        reg->m_queued = false;
    m_queue.clear();
    // A batch already sent can still be answered. Noting it here keeps that reply from being taken
    // for the next batch's, and a note from an earlier clear is kept.
    m_lateReply = m_lateReply || m_awaiting;
    m_awaiting = false;
    m_sendPending = false;
    m_failures = 0;
    m_buffer.Clear();
    m_batch.fill(nullptr);
}

// ---------------------------------------------------------------- exchange

void Modbus::Poll()
{
    PollLocked();
    ReportFaultChange();
}

void Modbus::ReportFaultChange()
{
    std::vector<std::string> reports;
    {
        // The texts are swapped out under the lock and printed after its release, so slow output
        // does not hold up other users of the model.
        std::lock_guard<std::mutex> lock(m_mutex);
        reports.swap(m_reports);
    }
    for (const std::string& text : reports)
        Print(text);
}

// Counts once per batch and device, however many of its registers took part; one good reply resets
// the count. An empty list counts a miss for each device in the batch. It reads m_batch, so it
// must run before the batch is cleared.
void Modbus::CountDevices(const std::vector<ModbusDevice*>& answered)
{
    std::vector<ModbusDevice*> seen;
    for (ModbusRegister* reg : m_batch) {
        ModbusDevice* device = reg != nullptr ? reg->m_device : nullptr;
        if (device == nullptr || std::find(seen.begin(), seen.end(), device) != seen.end())
            continue;
        seen.push_back(device);
        const std::vector<std::string> args{std::to_string(device->GetAddress()), device->GetName()};
        if (std::find(answered.begin(), answered.end(), device) != answered.end()) {
            device->m_failures = 0;
            if (device->m_faulted) {
                device->m_faulted = false;
                m_reports.push_back(
                    TextCatalog::Fill(TextCatalog::Translate("Modbus device %s (%s) answers again"), args));
            }
        } else if (++device->m_failures >= kFaultAfter && !device->m_faulted) {
            // Set together with the report, so a device that stays silent is reported once and not
            // on each further miss.
            device->m_faulted = true;
            m_reports.push_back(TextCatalog::Fill(
                TextCatalog::Translate(
                    "Modbus device %s (%s) stopped answering: its inputs read as off until it answers again"),
                args));
        }
    }
}

void Modbus::PollLocked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Runs on even without a module, so registers fall due meanwhile and go out when one is back.
    ++m_tick;
    if (m_link == nullptr || !m_link->HasModule())
        return;
    // After a clear the deadline is still that of the cut-off batch, unless a batch sent since has
    // replaced it. Once it has passed, the next reply counts as our own.
    if (m_lateReply && m_clock.NowMicros() >= m_deadlineMicros)
        m_lateReply = false;
    // The same batch goes out again unchanged. Its writes have already left the queue, so building
    // a new one would lose them.
    if (m_sendPending) {
        SendBatch();
        return;
    }
    if (m_awaiting) {
        // The module answers one batch at a time: the first reply after a
        // cut-off batch is that batch's, and ours is still to come.
        const int received = m_link->ReadReply(m_buffer.GetData(), 254);
        if (received > 0 && !DropLateReply(received))
            HandleResults(received);
        else if (m_clock.NowMicros() >= m_deadlineMicros)
            BatchFailed(Verbatim("MODBUS reply timed out"));
    }
    // Tested anew and not as an else, so the poll that settles one batch can also send the next.
    if (!m_awaiting && !m_sendPending) {
        if (m_lateReply) {
            // Read into a scratch buffer to clear a late reply before the next batch goes out. If
            // it has not arrived yet, m_lateReply stays set and the branch above drops it later.
            std::array<uint8_t, ModbusBuffer::kCapacity> late{};
            DropLateReply(m_link->ReadReply(late.data(), 254));
        }
        DispatchActions();
    }
}

bool Modbus::DropLateReply(int received)
{
    if (!m_lateReply || received <= 0)
        return false;
    m_lateReply = false;
    LogMessage(kLogError, "MODBUS reply of a cleared batch dropped");
    return true;
}

void Modbus::DispatchActions()
{
    m_buffer.Clear();
    m_batch.fill(nullptr);
    int n = 0;
    while (!m_queue.empty() && m_buffer.GetFree() > 10) {
        ModbusRegister* reg = m_queue.front();
        // The front is the earliest due, so if it has to wait, so does the rest.
        if (DueBefore(m_tick, reg->m_due))
            break;
        // The larger of request and reply, the same room Push reserves: a 16-bit read needs 6 for
        // its request, a 32-bit read 7 for its reply.
        const int room = reg->m_write ? (reg->m_is32 ? 11 : 9) : (reg->m_is32 ? 7 : 6);
        // Asked before the pop, so a register that no longer fits stays queued for a later batch.
        if (!m_buffer.Fits(room))
            break;
        std::pop_heap(m_queue.begin(), m_queue.end(), DueLater);
        m_queue.pop_back();
        LogMessage(kLogMessage, "Dispatch Action reg=%d w=%d t=%d", reg->m_number, reg->m_write ? 1 : 0,
                   static_cast<int32_t>(reg->m_due));
        uint8_t frame[11];
        // Device address, function, register number, register count; a write adds its byte count
        // and the data, high word first. Reading one register, number 100, from device 3 gives 03
        // 03 00 64 00 01.
        frame[0] = static_cast<uint8_t>(reg->GetDeviceAddress());
        PutWord(frame + 2, reg->m_number);
        PutWord(frame + 4, reg->m_is32 ? 2 : 1);
        if (reg->m_write) {
            const uint32_t value = reg->GetValue();
            frame[1] = kWriteFunction;
            if (reg->m_is32) {
                frame[6] = 4;
                PutWord(frame + 7, value >> 16);
                PutWord(frame + 9, value);
                m_buffer.Push(frame, 11, 6);
            } else {
                frame[6] = 2;
                PutWord(frame + 7, value);
                m_buffer.Push(frame, 9, 6);
            }
            // Cleared at dispatch, so a value set while the batch is under way queues a new write.
            // WriteFailed relies on this to tell that a newer value is waiting.
            reg->m_queued = false;
        } else {
            frame[1] = kReadFunction;
            m_buffer.Push(frame, 6, reg->m_is32 ? 7 : 5);
            // Counted from the current tick, not from the old due tick, so a read that was held up
            // does not run several times to catch up.
            const uint32_t due = m_tick + static_cast<uint32_t>(IntervalToTicks(reg->m_interval));
            LogMessage(kLogMessage, "RescheduleRead reg=%d t=%d", reg->m_number, static_cast<int32_t>(due));
            Enqueue(reg, due);
        }
        m_batch[static_cast<size_t>(n++)] = reg;
    }
    if (n > 0)
        SendBatch();
}

void Modbus::SendBatch()
{
    LogBuffer("MODBUS Send", m_buffer);
    if (!m_link->Send(m_buffer.GetData(), m_buffer.GetSize())) {
        // Buffer and batch are kept as they are, and PollLocked sends them again on its next run
        // with a module present.
        m_sendPending = true;
        m_awaiting = false;
        CountDevices({});
        // Logged until the fault shows, not on every poll of a dead link.
        if (++m_failures <= kFaultAfter)
            LogMessage(kLogError, "MODBUS send failed, retrying (%d)", m_failures);
        return;
    }
    m_sendPending = false;
    m_awaiting = true;
    m_deadlineMicros = m_clock.NowMicros() + int64_t{m_timeout} * 1000 + BatchLineMicros();
}

// Time the module needs on the line: request and reply with their CRC and
// the 3.5-character gaps, 11 bits a character.
int64_t Modbus::BatchLineMicros() const
{
    int64_t characters = 0;
    for (int i = 0; i < ModbusBuffer::kMaxEntries && m_batch[static_cast<size_t>(i)] != nullptr; ++i) {
        const ModbusRegister* reg = m_batch[static_cast<size_t>(i)];
        const int request = reg->m_write ? (reg->m_is32 ? 11 : 9) : 6;
        const int reply = reg->m_write ? 6 : (reg->m_is32 ? 7 : 5);
        // 4 stands for two CRC bytes on each frame, 7 for two gaps of 3.5. A 16-bit read takes 6 +
        // 5 + 4 + 7 = 22 characters or 242 bits, about 12.6 ms at 19200 baud.
        characters += request + reply + 4 + 7;
    }
    // The floor rules out a division by zero and caps the wait that a very low rate would give.
    const int64_t baud = std::max(m_baud, 1200);
    return characters * 11 * 1'000'000 / baud;
}

void Modbus::BatchFailed(const char* what)
{
    CountDevices({});
    ++m_failures;
    LogMessage(kLogError, "%s (%d)", what, m_failures);
    m_awaiting = false;
    // Reads need nothing here, because they were queued again at dispatch.
    for (ModbusRegister* reg : m_batch)
        if (reg != nullptr && reg->m_write)
            WriteFailed(reg);
    m_batch.fill(nullptr);
}

void Modbus::WriteFailed(ModbusRegister* reg)
{
    if (reg->m_queued)
        return; // a newer value is already on its way
    if (reg->m_retries >= kWriteRetries) {
        // Stays set after giving up, so the next ScheduleWrite of a bit sends the value even if it
        // is unchanged.
        reg->m_unconfirmed = true;
        LogMessage(kLogError, "Handle Results write given up reg=%d", reg->m_number);
        if (m_mapping != nullptr)
            m_mapping->ForceModbusOutputs(reg->GetKey());
        return;
    }
    ++reg->m_retries;
    reg->m_unconfirmed = true;
    LogMessage(kLogError, "Handle Results write repeated reg=%d (%d)", reg->m_number, reg->m_retries);
    Enqueue(reg, m_tick + 1);
}

void Modbus::HandleResults(int received)
{
    m_buffer.SetReceived(received);
    LogBuffer("MODBUS Recv", m_buffer);
    m_awaiting = false;
    std::vector<ModbusDevice*> answered;
    for (int i = 0; i < m_buffer.GetCount(); ++i) {
        int status = 0;
        int length = 0;
        // Called before the null check on the register, so that the buffer's cursor stays in step
        // with i.
        const uint8_t* frame = m_buffer.NextEntry(status, length);
        ModbusRegister* reg = m_batch[static_cast<size_t>(i)];
        if (reg == nullptr)
            continue;
        // A missing or oversized entry arrives as a null frame with kNoEntry. At least 2 bytes are
        // needed because HandleEntry reads the function code from frame[1].
        if (frame == nullptr || length < 2 || status != 0) {
            LogMessage(kLogError, "Handle Results Error=%d r=%d", status, reg->m_number);
            if (reg->m_write)
                WriteFailed(reg);
            continue;
        }
        if (HandleEntry(reg, length, frame))
            answered.push_back(reg->m_device);
    }
    CountDevices(answered);
    m_batch.fill(nullptr);
    // A batch no device answered is a failure of the line as much as a lost reply.
    if (!answered.empty()) {
        m_failures = 0;
    } else if (++m_failures <= kFaultAfter) {
        LogMessage(kLogError, "MODBUS no device answered (%d)", m_failures);
    }
}

// An exception reply is no answer: a gateway gives one for a device that is silent.
bool Modbus::HandleEntry(ModbusRegister* reg, int length, const uint8_t* frame)
{
    const int function = frame[1];
    if (function == kReadFunction && !reg->m_write) {
        // Address, function and byte count take 3 bytes, followed by 2 or 4 of data.
        const int expected = reg->m_is32 ? 7 : 5;
        if (length != expected) {
            LogMessage(kLogError, "Handle Results read size error");
            return false;
        }
        // The high word comes first: data bytes 00 01 86 A0 give 1 << 16 | 0x86A0 = 100000.
        const uint32_t value = reg->m_is32 ? GetWord(frame + 3) << 16 | GetWord(frame + 5) : GetWord(frame + 3);
        reg->m_value.store(value, std::memory_order_release);
        LogMessage(kLogMessage, "Handle Results reg=%d v=%d", reg->m_number, static_cast<int32_t>(value));
        return true;
    }
    if (function == kWriteFunction && reg->m_write && length == 6) {
        reg->m_retries = 0;
        reg->m_unconfirmed = false;
        LogMessage(kLogDebug, "Handle Results WriteOk reg=%d", reg->m_number);
        return true;
    }
    if (function == kReadException) {
        LogMessage(kLogError, "Handle Results ReadFault reg=%d", reg->m_number);
    } else if (function == kWriteException) {
        LogMessage(kLogError, "Handle Results WriteFault reg=%d", reg->m_number);
        if (reg->m_write)
            WriteFailed(reg);
    } else if (reg->m_write) {
        // A write left the queue at dispatch, so a reply that does not confirm it must end in
        // WriteFailed, or the value would be lost without a retry.
        LogMessage(kLogError, "Handle Results unexpected reply reg=%d f=%d", reg->m_number, function);
        WriteFailed(reg);
    }
    return false;
}

void Modbus::LogBuffer(const char* title, const ModbusBuffer& buffer) const
{
    if (!LogFilter::Pass(kLogDump))
        return;
    // At most 12 title characters and 3 per byte: 256 bytes need 12 + 768 and the terminator,
    // which fits in 784.
    char text[16 + 3 * ModbusBuffer::kCapacity];
    int at = std::snprintf(text, 16, "%.12s", title);
    const int size = std::min(buffer.GetSize(), ModbusBuffer::kCapacity);
    for (int i = 0; i < size; ++i)
        at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), " %02X", buffer.GetData()[i]);
    LogMessage(kLogDump, "%s", text);
}
