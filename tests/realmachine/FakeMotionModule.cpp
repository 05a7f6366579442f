/*
 * Simulates a motion module against the test's clock, without a thread of its own. Positions and
 * output records share one queue and one run of reference numbers; time passes only when a call
 * reaches Run, which catches up on the ticks elapsed since the last one. Commands first let that
 * time pass under the old settings, then log their text and change the state. A mutex guards the
 * state, and as it is not recursive, methods that go through Take lock again only after it has
 * returned.
 */
#include "realmachine/FakeMotionModule.h"

#include "foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string FormatValue(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

// Nothing has been executed yet, so the executed reference is the one before the first: 0 gives
// 65535. Starting at the clock's present tick keeps Run from making up for time before the module
// existed.
FakeMotionModule::FakeMotionModule(Clock& clock, int bufferSize, uint16_t firstReference)
    : m_clock(clock), m_bufferSize(bufferSize), m_nextReference(firstReference),
      m_executed(static_cast<uint16_t>(firstReference - 1)), m_lastTick(clock.NowMicros() / TickMicros)
{}

// Executes the records at the head of the queue and stops at the first position, which has an
// empty record text. Each is stored with the counts the axes stand at, so a test can tell where an
// output switched. The caller holds the mutex.
void FakeMotionModule::RunRecords()
{
    while (!m_queue.empty() && !m_queue.front().record.empty()) {
        const Queued& next = m_queue.front();
        m_executed = next.sent.reference;
        m_executedRecords.push_back({next.record, next.sent.reference, m_counts});
        m_queue.pop_front();
    }
}

int FakeMotionModule::QueuedPositions() const
{
    return static_cast<int>(
        std::count_if(m_queue.begin(), m_queue.end(), [](const Queued& q) { return q.record.empty(); }));
}

// Brings the module up to the present tick. The caller holds the mutex; a second call within the
// same tick consumes no further positions.
void FakeMotionModule::Run()
{
    const int64_t tick = m_clock.NowMicros() / TickMicros;
    if (!m_recordsWaitForTick)
        RunRecords();
    for (; m_lastTick < tick; ++m_lastTick) {
        RunRecords();
        // The override sets how many positions a tick consumes, with the fraction carried over: at
        // 50 % one every second tick, at 150 % one and two in turn. The tolerance below covers
        // rounding, as ten additions of 0.1 end just short of 1.
        m_carry += m_override / 100.0;
        while (m_carry >= 1.0 - 1e-9) {
            m_carry -= 1.0;
            if (m_queue.empty()) {
                // A position was due and none is there while the path
                // velocity says move: the axes jerk to a halt.
                if (m_moving && m_velocity != 0.0)
                    ++m_underruns;
                // Clearing this makes one halt count as one underrun, however many ticks the queue
                // stays empty. The carry goes too, so the idle time is not made up with a burst of
                // positions later.
                m_moving = false;
                m_carry = 0.0;
                break;
            }
            const Sent& next = m_queue.front().sent;
            // Must be compared before the counts are overwritten; a repeated position means that
            // the axes stand.
            m_moving = next.counts != m_counts;
            m_counts = next.counts;
            m_executed = next.reference;
            m_queue.pop_front();
            // Records behind this position belong to the point just reached, so they run before
            // the next position is taken.
            RunRecords();
        }
    }
}

// The common entry of the logged commands: fails with nothing logged when the link is down. It
// takes the mutex itself, so a caller must not hold it.
bool FakeMotionModule::Take(const std::string& command)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_linkUp)
        return false;
    Run();
    m_commands.push_back(command);
    m_commandMicros.push_back(m_clock.NowMicros());
    return true;
}

bool FakeMotionModule::SetPosition(const int32_t* counts, int n, uint16_t* reference, int* level)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_linkUp || n < 1 || n > MaxAxes)
        return false;
    Run();
    // The level is read before the new position joins the queue, so the first one sent to an empty
    // module reports 0.
    if (level != nullptr)
        *level = QueuedPositions();
    // The reference is used up even if the queue turns out to be full. Axes beyond n are sent as
    // 0.
    Sent sent{m_nextReference++, {}, m_clock.NowMicros()};
    std::copy(counts, counts + n, sent.counts.begin());
    if (static_cast<int>(m_queue.size()) >= m_bufferSize)
        ++m_overflows;
    else
        m_queue.push_back({sent, {}});
    // A position lost to a full queue is listed here too and the call still succeeds; only the
    // overflow count shows the loss.
    m_sent.push_back(sent);
    if (reference != nullptr)
        *reference = sent.reference;
    return true;
}

bool FakeMotionModule::GetPosition(int32_t* counts, int n, uint16_t* reference)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_linkUp || n < 0 || n > MaxAxes)
        return false;
    Run();
    std::copy(m_counts.begin(), m_counts.begin() + n, counts);
    if (reference != nullptr)
        *reference = m_executed;
    return true;
}

bool FakeMotionModule::PollStatus(int* level, uint16_t* flags)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_linkUp)
        return false;
    Run();
    // Held by an override of 0 with positions queued, the module warns.
    const bool held = m_override <= 0.0 && !m_queue.empty();
    // The top bit carries the warning beside the level: 12 positions held give 0x800C. Records
    // waiting in the queue are not in the level.
    if (level != nullptr)
        *level = QueuedPositions() | (held ? 0x8000 : 0);
    // An override of 0 consumes nothing: the axes stand, whatever is queued.
    const bool moving = m_moving && m_override > 0.0;
    // Bit 0 says moving and bit 2 stopped by command; flags set with SetStatus are added on top.
    if (flags != nullptr)
        *flags = static_cast<uint16_t>((moving ? 0x1 : 0) | (m_stopped ? 0x4 : 0) | m_status);
    return true;
}

// Take runs first, so positions due by now are still executed and the axes stay at the last one
// reached; only the rest is discarded.
bool FakeMotionModule::Drop(const std::string& command)
{
    if (!Take(command))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_queue.clear();
    m_moving = false;
    return true;
}

bool FakeMotionModule::ClearBuffer()
{
    if (!Drop("ClearBuffer"))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    // With late answers the queue is emptied at once, but the stopped flag remains in the status
    // until WaitAnswered, as if the module had yet to answer.
    if (m_answersLate && m_stopped)
        m_clearUnanswered = true;
    else
        m_stopped = false;
    return true;
}

void FakeMotionModule::SetAnswersLate(bool late)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_answersLate = late;
}

bool FakeMotionModule::WaitAnswered()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_linkUp)
        return false;
    if (m_clearUnanswered)
        m_stopped = false;
    m_clearUnanswered = false;
    return true;
}

bool FakeMotionModule::StopMotion()
{
    if (!Drop("Stop"))
        return false;
    // Stopped by command until the queue is cleared.
    std::lock_guard<std::mutex> guard(m_mutex);
    // The flag only shows in the status; what ends the motion is the emptied queue.
    m_stopped = true;
    return true;
}

// The velocity does not change the pace of the queue. It only decides whether running empty counts
// as an underrun, so a path that ends with velocity 0 adds none.
bool FakeMotionModule::SetVelocity(double velocity)
{
    if (!Take("Velocity " + FormatValue(velocity)))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_velocity = velocity;
    return true;
}

bool FakeMotionModule::SetAcceleration(double acceleration, double vmax, double filterTime, double)
{
    if (!Take("Acceleration " + FormatValue(acceleration) + " " + FormatValue(vmax) + " " + FormatValue(filterTime)))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Only the maximum velocity is kept, as the scale for VelocityToRaw.
    m_vmax = vmax;
    return true;
}

int FakeMotionModule::VelocityToRaw(double velocity)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!(m_vmax > 0.0) || !(velocity > 0.0))
        return 0;
    // With a maximum of 100, a velocity of 50 gives 32767.5, cut to 32767; 200 is held at 65535.
    return std::min(0xFFFF, static_cast<int>(std::trunc(65535.0 * velocity / m_vmax)));
}

bool FakeMotionModule::SendNop()
{
    return Take("Nop");
}

bool FakeMotionModule::SetFeedOverride(double percent)
{
    // The log shows whole percent, 99.5 as "Feed 99", while the pace below uses the exact value
    // and treats a negative one as 0.
    if (!Take("Feed " + std::to_string(static_cast<int>(percent))))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_override = std::max(0.0, percent);
    return true;
}

bool FakeMotionModule::SetSpindleOverride(double percent)
{
    return Take("Spindle " + std::to_string(static_cast<int>(percent)));
}

bool FakeMotionModule::IsConnectionBad()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return !m_linkUp;
}

bool FakeMotionModule::SetHandwheelMode(double acceleration, double vmax, double, double)
{
    return Take("HandwheelMode " + std::to_string(static_cast<int>(acceleration)) + " " +
                std::to_string(static_cast<int>(vmax)));
}

// Bypasses the queue and the command log: the axes do not move, and a test sees only the last
// target and the number of calls.
bool FakeMotionModule::HandwheelJogTo(int32_t fraction, const int32_t* counts, int n)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_linkUp)
        return false;
    m_lastWheel.fraction = fraction;
    // Axes beyond n keep the counts of an earlier call.
    for (int i = 0; i < n && i < MaxAxes; ++i)
        m_lastWheel.counts[static_cast<size_t>(i)] = counts[i];
    ++m_wheelCommands;
    return true;
}

FakeMotionModule::WheelCommand FakeMotionModule::GetLastWheelCommand() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lastWheel;
}

int FakeMotionModule::GetWheelCommands() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_wheelCommands;
}

bool FakeMotionModule::SetAxisPosition(int axis, int32_t count)
{
    // The axis is checked before Take, so a refused axis leaves no log entry.
    if (axis < 0 || axis >= MaxAxes || !Take("AxisPosition " + std::to_string(axis) + " " + std::to_string(count)))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Renaming the position must not move the axis: at 500 set to 0, the shift grows by 500 and
    // GetPhysicalCounts still gives 500. It must be computed before the count is replaced.
    m_shift[static_cast<size_t>(axis)] += m_counts[static_cast<size_t>(axis)] - count;
    m_counts[static_cast<size_t>(axis)] = count;
    return true;
}

std::array<int32_t, FakeMotionModule::MaxAxes> FakeMotionModule::GetPhysicalCounts()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Run();
    std::array<int32_t, MaxAxes> p = m_counts;
    for (size_t i = 0; i < p.size(); ++i)
        p[i] += m_shift[i];
    return p;
}

void FakeMotionModule::SetStatus(uint16_t flags)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_status = flags;
}

void FakeMotionModule::SetRecordsWaitForTick(bool wait)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_recordsWaitForTick = wait;
}

// The link decides only whether the driver calls get through. Run does not look at it, so
// positions already queued are still executed while it is down.
void FakeMotionModule::SetLinkUp(bool up)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_linkUp = up;
}

std::vector<FakeMotionModule::Sent> FakeMotionModule::GetSent() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_sent;
}

std::vector<std::string> FakeMotionModule::GetCommands() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_commands;
}

// Entry i is the time of entry i in GetCommands, as both lists are extended together.
std::vector<int64_t> FakeMotionModule::GetCommandMicros() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_commandMicros;
}

int FakeMotionModule::GetLevel()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Run();
    // Counts positions and waiting records, unlike the level in PollStatus.
    return static_cast<int>(m_queue.size());
}

uint16_t FakeMotionModule::GetExecutedReference()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Run();
    return m_executed;
}

std::array<int32_t, FakeMotionModule::MaxAxes> FakeMotionModule::GetCounts()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Run();
    return m_counts;
}

int FakeMotionModule::GetUnderruns()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Run();
    return m_underruns;
}

int FakeMotionModule::GetOverflows() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_overflows;
}

// Queues an output record behind the positions already sent, so it takes effect where they end.
// The inner block releases the mutex before SetVelocity, which locks it again through Take.
bool FakeMotionModule::Reference(const std::string& record, uint16_t* reference, bool standstill)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_linkUp)
            return false;
        Run();
        // The non-empty text is what marks the entry as a record and not a position.
        const Queued queued{{m_nextReference++, {}, m_clock.NowMicros()}, record};
        if (reference != nullptr)
            *reference = queued.sent.reference;
        m_commands.push_back(record);
        m_commandMicros.push_back(m_clock.NowMicros());
        if (static_cast<int>(m_queue.size()) >= m_bufferSize)
            ++m_overflows;
        else
            m_queue.push_back(queued);
        // Executes the record at once if no position is ahead of it; otherwise it waits for its
        // turn.
        if (!m_recordsWaitForTick)
            RunRecords();
    }
    // As the driver does: a record sent at once is followed by velocity 0.
    return !standstill || SetVelocity(0.0);
}

bool FakeMotionModule::SetOutputSynced(int bit, bool on, uint16_t* reference)
{
    return Reference("Output " + std::to_string(bit) + (on ? " on" : " off"), reference, true);
}

bool FakeMotionModule::SetOutputs(uint16_t word, uint16_t* reference)
{
    return Reference("Outputs " + std::to_string(word), reference, true);
}

bool FakeMotionModule::SetPwm(double duty, uint16_t* reference, bool onTheFly, double value)
{
    // A change on the fly leaves the path velocity alone, since the axes are meant to keep moving.
    return Reference("Pwm " + FormatValue(duty) + (onTheFly ? " fly " : " ") + FormatValue(value), reference,
                     !onTheFly);
}

// Only logged: it takes no reference and does not wait behind queued positions.
bool FakeMotionModule::UBufOutput(int bit, bool on)
{
    return Take("UBufOutput " + std::to_string(bit) + (on ? " on" : " off"));
}

bool FakeMotionModule::SetParameter(uint16_t id, const int32_t* values, int n)
{
    std::string text = "Parameter " + std::to_string(id);
    for (int i = 0; i < n; ++i)
        text += " " + std::to_string(values[i]);
    if (!Take(text))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Replaces the whole stored list, so a shorter write also shortens what can be read back.
    m_parameters[id].assign(values, values + n);
    return true;
}

bool FakeMotionModule::GetParameter(uint16_t id, int32_t* values, int n)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_parameters.find(id);
    // Fails for a parameter that was not set before or holds fewer than n values, leaving the
    // caller's array untouched.
    if (!m_linkUp || it == m_parameters.end() || static_cast<int>(it->second.size()) < n)
        return false;
    std::copy(it->second.begin(), it->second.begin() + n, values);
    return true;
}

bool FakeMotionModule::SetThc(const ThcSettings& settings)
{
    if (!Take(settings.on ? "Thc on" : "Thc off"))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_thc.push_back(settings);
    return true;
}

std::vector<FakeMotionModule::Executed> FakeMotionModule::GetExecuted()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Catching up first includes the records that have come due since the last call.
    Run();
    return m_executedRecords;
}

std::vector<ThcSettings> FakeMotionModule::GetThcSettings() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_thc;
}
