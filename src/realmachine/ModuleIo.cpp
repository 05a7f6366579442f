/*
 * Connects the signal mapping with the I/O modules: it opens and configures them, polls inputs,
 * switches outputs and arms the stop condition. InitInOut has to succeed before a poll does
 * anything, because it sets m_linkUp; Fail and ShutdownInOut clear that flag. Each poll takes the
 * current mapping into m_snapshot, which the signal methods read, and stores the modules' input
 * words. Only then do the safety step, the hand wheel, the logic, Modbus and the timed pulse run,
 * in that order.
 */
#include "realmachine/ModuleIo.h"
#include "realmachine/StopSignals.h"

#include "driver/CorvaneModule.h"
#include "driver/DoriVozevu.h"
#include "driver/DravelModule.h"
#include "driver/IoModuleBase.h"
#include "driver/ModuleInfoRecord.h"
#include "driver/ModuleKind.h"
#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "io/MappingSnapshot.h"
#include "io/ModbusRegisters.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "realmachine/ModuleIoHost.h"
#include "realmachine/OutputQueue.h"

#include <cmath>

namespace {

constexpr int kLogInit = 0x8005;
constexpr int kLogShutdown = 0x8003;
constexpr int kLogMappingTable = 0x83;
constexpr int kLogPoll = 0x86;
constexpr int kLogDisplay = 0x16;
constexpr int kLogTrace = 0x24;
constexpr int kLogHalt = 0x8001;
constexpr int kBufferReserve = 112;
constexpr int kLogModbus = 0x2003;
constexpr uint16_t kModbusBaudParameter = 6;
constexpr int kIoEmergencyStopInput = 1;
constexpr int kServoReadyInput = 10;
constexpr int kIoLimitMinusInput = 20;
constexpr int kIoLimitPlusInput = 40;
constexpr int kArcOkInput = 57;
constexpr int kCurrentReductionOutput = 2;
constexpr int kPwmOutput = 5;
constexpr int kChargePumpOutput = 6;
constexpr int kServoEnableInvertedOutput = 17;
constexpr int kLubricationOutput = 19;
constexpr uint8_t kPwmPeriodCode = 43;

// UTF-8 to the Latin-1 bytes the display table starts from; characters
// beyond Latin-1 become '?', bytes that are no UTF-8 are taken as Latin-1.
std::string ToLatin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length, 0 marking a byte that cannot start one. A
        // sequence cut off by the end of the string is invalid as well.
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
        uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            // Each continuation byte adds six bits: C3 A4 starts with 3 and becomes E4, which fits
            // one Latin-1 byte.
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Only the one byte is consumed, so the byte after it gets its own chance to start a
        // character.
        if (!valid) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        i += static_cast<size_t>(length);
    }
    return out;
}

} // namespace

ModuleIo::Sources ModuleIo::Sources::FromSettingsStore()
{
    // The functions ask for the settings at each call, so a change made later is seen without
    // building a new object.
    return Sources{[] { return TheGeneralSettings(); }, [] { return TheAxisMapping(); }};
}

// The driver may be null: InitInOut then fails before it sets m_linkUp, which is why code behind
// that flag uses the driver without a check.
ModuleIo::ModuleIo(IoMapping& mapping, LogicArray& logic, DoriVozevu* driver, ModuleIoHost& host, Clock& clock,
                   Sources sources)
    : m_mapping(mapping), m_logic(logic), m_driver(driver), m_host(host), m_clock(clock), m_sources(std::move(sources)),
      m_snapshot(mapping.Snapshot()), m_stopCondition(m_snapshot)
{}

// Takes the link down before telling the host, so polls do nothing until InitInOut succeeds again.
// It returns false so that a caller can return the result directly.
bool ModuleIo::Fail()
{
    m_drvOk = false;
    m_linkUp = false;
    m_host.ReportDriverFailure();
    return false;
}

// ---------------------------------------------------------------- start-up

bool ModuleIo::InitInOut()
{
    LogMessage(kLogInit, "InitInOut OpenModule");
    m_dravelModule = nullptr;
    m_drvOk = m_driver != nullptr;
    const int opened = m_mapping.CheckModulesOpen();
    if (m_driver == nullptr || opened == MODULE_NOT_ACCEPTED || opened == MODULE_FIRMWARE_TOO_OLD)
        return Fail();
    // Opening may have replaced the module objects, and the signals with
    // them: without this no safety input would be mapped.
    if (m_mapping.SignalsNeedReading() && m_sources.readMapping)
        m_sources.readMapping(m_mapping);
    if (m_mapping.SignalsNeedReading())
        LogMessage(LogAlways | LogWarning, "InitInOut: the signal mapping was not read after opening the modules");
    m_module = m_mapping.FirstModule() != nullptr ? m_mapping.FirstModule()->m_handle : 0;
    m_dravelModule = m_mapping.GetDravelModule();
    if (m_dravelModule != nullptr)
        m_mapping.AssignDravelSignals();
    // Published only after the Dravel signals are assigned; the steps below work on the snapshot
    // taken here.
    m_mapping.Publish();
    m_snapshot = m_mapping.Snapshot();
    const std::shared_ptr<const AxisMapping> axes = m_sources.axes();
    InitServoReadyFlags(*axes);
    const auto* controller = dynamic_cast<const IoModuleBase*>(m_snapshot->FirstModule());
    m_hasThc = m_sources.settings()->MachineType == MachineKinds::PlasmaCutter && controller != nullptr &&
               controller->HasThc();

    m_driver->ClearBuffer(m_module);
    m_driver->KeepAlive(m_module, true);
    std::array<int32_t, 9> counts{};
    m_host.PrepareMachine(counts.data(), static_cast<int>(counts.size()));

    // Built anew on the snapshot just taken, since the earlier one may refer to replaced modules.
    // The limit inputs of every slot are entered, 20 and 40 for slot 0, but nothing is armed until
    // SetStopCondition runs after the pin set-up.
    m_stopCondition = StopCondition(m_snapshot);
    for (int i = 0; i < AxisMapping::NumSlots; ++i) {
        m_stopCondition.AddSignal(kIoLimitMinusInput + i, true, false);
        m_stopCondition.AddSignal(kIoLimitPlusInput + i, true, false);
    }

    ModuleInfoRecord info;
    m_drvOk = m_driver->GetModuleInfo(m_module, &info, sizeof(info));
    if (!m_drvOk)
        return Fail();
    const int kind = IoModule::GetModuleKind(info);
    // How many of the nine counts SetPosition passes to the module.
    m_axesPerPos = kind == MODULE_MOTION_CONTROLLER || kind == MODULE_BREAKOUT_2 ? 6 : 4;
    // Has to be known before EnableModbus, which refuses to start without the extended firmware.
    m_extFirmware = IoModule::HasExtendedFirmware(info);
    EnableModbus(true);
    // A reported size of 1000 leaves a limit of 888.
    m_bufLimit = static_cast<int>(info.bufferSize) - kBufferReserve;

    m_drvOk = m_driver->SetPosition(m_module, counts.data(), m_axesPerPos, &m_lastRef, &m_bufLevel);
    if (!m_drvOk)
        return Fail();
    LogMessage(kLogTrace, "TraceBuffer newRef=$%04X", m_lastRef);
    m_host.StartTrace(m_bufLimit, m_lastRef);

    bool ok = InitPwmOutput();
    // Gets the earlier result instead of being skipped on failure, because it must still send the
    // unmapping pair then. InitControllerPins likewise stands left of the && so that it always
    // runs.
    ok = InitChargePump(ok);
    ok = InitControllerPins(kind) && ok;
    if (!ok)
        return Fail();
    m_host.SwitchOutput(kCurrentReductionOutput, true);
    m_driver->KeepAlive(m_module, true);
    m_stopCondition.SetStopCondition(m_driver, m_registered);
    m_driver->ResumeFeed(m_module);
    // Set only when everything is configured; until then BeginPoll turns polls away.
    m_linkUp = true;
    return true;
}

void ModuleIo::InitServoReadyFlags(const AxisMapping& axes)
{
    m_hasServoReady = false;
    m_estopOnServoReady = false;
    const InputSignal* estop = m_snapshot->GetInput(kIoEmergencyStopInput);
    for (int c = 0; c < AxisMapping::NumChannels; ++c) {
        const InputSignal* ready = m_snapshot->GetInput(kServoReadyInput + c);
        if (!axes.IsChannelUsed(c) || ready == nullptr || !ready->m_pin.IsAssigned())
            continue;
        m_hasServoReady = true;
        m_estopOnServoReady = estop != nullptr && estop->m_pin == ready->m_pin;
    }
}

bool ModuleIo::InitPwmOutput()
{
    const std::shared_ptr<const GeneralSettings> settings = m_sources.settings();
    const OutputSignal* pwm = m_snapshot->GetOutput(kPwmOutput);
    // With no pin assigned, pin 0 is sent to unmap the function instead of leaving the module as
    // it was.
    if (pwm == nullptr || !pwm->m_pins[0].IsAssigned())
        return SendMapping(kPwmOutput, 0);
    bool ok = true;
    if (settings->InvertPwm)
        m_driver->SetPwm(m_module, 100.0, nullptr, false, 0.0);
    const int pin = pwm->m_pins[0].GetPin();
    if (pin == 1 || pin == 9 || pin == 17 || pin == 37)
        ok = SendMapping(kPwmOutput, pin);
    // The bound keeps the period within one byte: 10 / 0.0392 is about 255. A frequency of 5 gives
    // 2, which is also the value used at or below the bound.
    const double period = settings->PwmFreq > 0.0392 ? 10.0 / settings->PwmFreq : 2.0;
    if (ok) {
        const uint8_t pair[2] = {kPwmPeriodCode, static_cast<uint8_t>(std::lround(period))};
        LogMessage(kLogMappingTable, "PWM period: %d, %d", pair[0], pair[1]);
        ok = SendPairs(pair, 1);
    }
    return ok;
}

bool ModuleIo::InitChargePump(bool ok)
{
    const OutputSignal* pump = m_snapshot->GetOutput(kChargePumpOutput);
    if (ok && pump != nullptr) {
        for (const IoPin& pin : pump->m_pins) {
            if (!ok)
                break;
            // Just pins 16 and 36 get the charge pump function; other pins of the signal are
            // passed over without an error.
            if (pin.IsModulePin() && (pin.GetPin() == 16 || pin.GetPin() == 36))
                ok = SendMapping(kChargePumpOutput, pin.GetPin());
        }
        // Also reached when no pin matched: both outputs are then switched on although no mapping
        // was sent.
        if (ok) {
            m_host.SwitchOutput(kServoEnableInvertedOutput, true);
            m_host.SwitchOutput(kChargePumpOutput, true);
            return true;
        }
    }
    return SendMapping(kChargePumpOutput, 0) && ok; // the unmapping pair goes out in any case
}

bool ModuleIo::InitControllerPins(int kind)
{
    const std::shared_ptr<const AxisMapping> axes = m_sources.axes();
    if (kind == MODULE_MOTION_CONTROLLER) {
        const bool a4 = axes->IsAxisActive(4);
        const bool a5 = axes->IsAxisActive(5);
        // Pins 22 and 23 follow axis slot 4, pins 24 and 25 slot 5. Each later call stands before
        // && ok, so the remaining pairs are still attempted after one fails.
        bool ok = MapOutputPins(22, 23, a4);
        ok = MapOutputPins(24, 25, a5) && ok;
        ok = MapOutputPins(26, 29, false) && ok;
        ok = SendMappingPair(45, a4 ? 22 : 0) && ok;
        return SendMappingPair(46, a5 ? 24 : 0) && ok;
    }
    if (kind == MODULE_BREAKOUT_2) {
        int32_t masks[2] = {0, 0};
        for (int k = 0; k < 6; ++k) {
            if (!axes->IsAxisActive(k))
                continue;
            // The first mask collects the active axes, the second those whose ready input is
            // inverted: slots 0 to 2 active with slot 1 inverted give 7 and 2.
            masks[0] |= 1 << k;
            const InputSignal* ready = m_snapshot->GetInput(kServoReadyInput + k);
            if (ready != nullptr && ready->m_invert)
                masks[1] |= 1 << k;
        }
        m_drvOk = m_driver->SetParameter(m_module, 2, masks, 2);
        return m_drvOk;
    }
    return true;
}

bool ModuleIo::SendPairs(const uint8_t* pairs, int count)
{
    // The count is in pairs, so the array must hold twice as many bytes. A missing driver is
    // treated like a failed transfer.
    m_drvOk = m_driver != nullptr && m_driver->SendMappingPairs(m_module, pairs, count);
    if (!m_drvOk) {
        Fail();
        return false;
    }
    return true;
}

bool ModuleIo::SendMapping(int signal, int pin)
{
    LogMessage(kLogMappingTable, "SendMapping %d %d", signal, pin);
    const uint8_t* pairs = nullptr;
    int count = 0;
    // A signal and pin without a table return false with no call to Fail here; during start-up
    // InitInOut makes that call.
    if (!CorvaneModule::GetPinFunctionTable(signal, pin, pairs, count))
        return false;
    for (int i = 0; i < count; ++i)
        LogMessage(kLogMappingTable, "Mapping table: %d, %d", pairs[2 * i], pairs[2 * i + 1]);
    return SendPairs(pairs, count);
}

bool ModuleIo::SendMappingPair(int code, int value)
{
    const uint8_t pair[2] = {static_cast<uint8_t>(code), static_cast<uint8_t>(value)};
    LogMessage(kLogMappingTable, "Mapping table: %d, %d", pair[0], pair[1]);
    return SendPairs(pair, 1);
}

bool ModuleIo::MapOutputPins(int first, int last, bool axisActive)
{
    const auto* controller = dynamic_cast<const CorvaneModule*>(m_snapshot->FirstModule());
    // Other kinds of controller have no such pins to map, which is not an error.
    if (controller == nullptr)
        return true;
    bool ok = true;
    for (int pin = first; pin <= last; ++pin) {
        const bool reserved = !axisActive && controller->IsOutputReserved(pin);
        // The code is the pin number plus 10: pin 22 goes out as 32, 22 when it is reserved and
        // its axis inactive, otherwise as 32, 0.
        ok = SendMappingPair(pin + 10, reserved ? pin : 0) && ok;
    }
    return ok;
}

// ---------------------------------------------------------------- shut-down

void ModuleIo::ShutdownInOut()
{
    LogMessage(kLogShutdown, "ShutdownInOut()");
    // These commands need a working link. The clean-up below runs in any case, so a start that
    // failed halfway can be closed too.
    if (m_linkUp) {
        m_host.ServosOff();
        m_mapping.AllOutputsOff(true, *m_sources.settings());
        m_host.SwitchOutput(kServoEnableInvertedOutput, true);
        if (m_driver != nullptr)
            m_driver->KeepAlive(m_module, true);
        // Nanoseconds become microseconds here, so this waits 100 ms between the last commands and
        // the closing of the modules.
        m_clock.SleepUntil(m_clock.NowNanos() / 1000 + 100000);
        m_linkUp = false;
    }
    EnableModbus(false);
    // The Modbus exchange and the registered stop condition are ended while the modules are still
    // open.
    m_registered.Unregister();
    m_mapping.CloseModules();
    m_host.EndTrace();
    m_module = 0;
    m_drvOk = false;
}

// ---------------------------------------------------------------- Modbus

void ModuleIo::EnableModbus(bool on)
{
    ModbusRegisters* modbus = m_mapping.GetModbus();
    if (!on) {
        // Off first: a poll that starts now leaves the schedule alone.
        if (m_modbusOn.exchange(false) && modbus != nullptr)
            modbus->ClearSchedule();
        return;
    }
    if (m_modbusOn.load())
        return;
    if (modbus == nullptr || modbus->GetNumDevices() == 0 || !m_extFirmware || m_driver == nullptr) {
        LogMessage(kLogModbus, "Modbus exchange stays off");
        return;
    }
    // The schedule is compiled before the flag is set, so a poll that sees the exchange on finds
    // the schedule in place.
    m_mapping.CompileModbusSchedule();
    const int32_t baud = modbus->GetBaudrate();
    const bool sent = m_driver->SetParameter(m_module, kModbusBaudParameter, &baud, 1);
    LogMessage(kLogModbus, "Modbus exchange %s at %d Bd", sent ? "on" : "refused", baud);
    // If the module refuses the baud rate the flag stays false, and a later call tries again.
    m_modbusOn.store(sent);
}

// ---------------------------------------------------------------- poll

void ModuleIo::DoPollIo(bool keepAlive)
{
    if (!BeginPoll(keepAlive))
        return;
    // If the status call fails, PollModules reads no module and only takes the link down through
    // Fail.
    m_drvOk = m_driver->PollStatus(m_module, &m_bufLevel, &m_modStatus);
    LogMessage(kLogPoll, "DoPollIo bufLevel= %d, status= %d", m_bufLevel, m_modStatus);
    if (m_drvOk)
        m_host.ReadBack(m_bufLevel, m_modStatus);
    PollModules(keepAlive);
}

void ModuleIo::Poll(bool afterWait)
{
    if (!BeginPoll(afterWait))
        return;
    // No status is requested here, so SafetyStep gets the buffer level and module status left by
    // earlier calls. The flag is set because PollModules stops at once when it is false.
    m_drvOk = true;
    PollModules(afterWait);
}

bool ModuleIo::InputsChanged() const
{
    if (!m_linkUp || m_snapshot == nullptr)
        return false;
    for (const auto& entry : m_snapshot->Modules()) {
        const auto* module = dynamic_cast<const IoModuleBase*>(entry.get());
        // The fresh word is compared but not stored, so the next poll still finds the change. A
        // failed read counts as no change.
        uint32_t word = 0;
        if (module != nullptr && m_driver->GetInputs(module->m_handle, &word) &&
            word != module->m_inputWord.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

ErrorCode ModuleIo::CheckMachineStop(bool servoCheck)
{
    (void)servoCheck; // the servo-ready inputs come with the safety logic
    if (!m_linkUp)
        return ErrorCode::Ok;
    // Every nonzero result becomes LimitSwitch; which signal caused it is not told apart here.
    return m_registered.Check(m_driver) != 0 ? ErrorCode::LimitSwitch : ErrorCode::Ok;
}

bool ModuleIo::BeginPoll(bool keepAlive)
{
    if (!m_linkUp)
        return false;
    m_snapshot = m_mapping.Snapshot();
    // Skipped while the last poll found a bad connection; PollModules sets the flag again each
    // time.
    if (keepAlive && !m_connBad)
        m_driver->KeepAlive(m_module, false);
    return true;
}

void ModuleIo::PollModules(bool keepAlive)
{
    bool bad = false;
    for (const auto& entry : m_snapshot->Modules()) {
        if (!m_drvOk)
            break;
        auto* module = dynamic_cast<IoModuleBase*>(entry.get());
        if (module == nullptr)
            continue;
        // A module with a bad connection gets no keep-alive. The controller had its own in
        // BeginPoll, and the Dravel module is addressed by PollHandwheel.
        if (m_driver->IsConnectionBad(module->m_handle))
            bad = true;
        else if (keepAlive && module->m_handle != m_module && module != m_dravelModule)
            m_driver->KeepAlive(module->m_handle, false);
        uint32_t word = 0;
        m_drvOk = m_driver->GetInputs(module->m_handle, &word);
        if (m_drvOk)
            module->m_inputWord.store(word, std::memory_order_release);
    }
    m_connBad = bad;
    if (!m_drvOk) {
        Fail();
        return;
    }
    // A bad connection is not a driver failure: the link stays up, this poll ends here and the
    // next one looks at the connection again.
    if (bad)
        return;
    m_host.SafetyStep(m_bufLevel, m_modStatus);
    if (m_host.IsHalted())
        LogMessage(kLogHalt, "E-Stop or Alarm!!!");
    if (m_dravelModule != nullptr || m_host.IsHandwheelJogActive())
        PollHandwheel();
    m_logic.Execute(*this);
    if (m_modbusOn.load() && m_mapping.GetModbus() != nullptr)
        m_mapping.GetModbus()->Poll();
    RunTimedPulse();
}

bool ModuleIo::IsOutputAssigned(int signal) const
{
    const std::shared_ptr<const MappingSnapshot> snap = m_mapping.Snapshot();
    const OutputSignal* out = snap != nullptr ? snap->GetOutput(signal) : nullptr;
    // Checking the first pin is enough if the slots are filled from the front, as SetOutput also
    // expects when it stops at the first unassigned one.
    return out != nullptr && out->m_pins[0].IsAssigned();
}

void ModuleIo::AllOutputsOff()
{
    m_mapping.AllOutputsOff(false, *m_sources.settings());
}

StopCondition ModuleIo::BuildStopCondition(const StopSignals& condition) const
{
    // Works on a copy, so m_stopCondition is unchanged. With limits it starts from the standing
    // condition, otherwise from an empty one; the entries are then applied in their order.
    StopCondition c = condition.withLimits ? m_stopCondition : StopCondition(m_snapshot);
    for (const StopSignals::Entry& e : condition.entries) {
        if (e.remove)
            c.RemoveSignal(e.signal);
        else
            c.AddSignal(e.signal, e.estop, e.whenInactive);
    }
    return c;
}

bool ModuleIo::ArmStopCondition(const StopSignals* condition)
{
    // Without a link there is nothing to arm, which counts as success. A null condition arms the
    // standing one again.
    if (!m_linkUp)
        return true;
    if (condition == nullptr)
        return m_stopCondition.SetStopCondition(m_driver, m_registered);
    return BuildStopCondition(*condition).SetStopCondition(m_driver, m_registered);
}

int ModuleIo::CheckStopCondition(const StopSignals& condition) const
{
    // Evaluates only: m_registered is not passed, so the armed condition stays as it is.
    return BuildStopCondition(condition).Check(m_driver, false);
}

bool ModuleIo::InputsSharePin(int a, int b) const
{
    const InputSignal* x = m_snapshot->GetInput(a);
    const InputSignal* y = m_snapshot->GetInput(b);
    // The check for an assigned pin keeps two unwired inputs from counting as shared.
    return x != nullptr && y != nullptr && x->m_pin.IsAssigned() && x->m_pin == y->m_pin;
}

void ModuleIo::StartPulse(int length)
{
    // The length is written first: a poll that reads the new count must find it equal to the
    // length, or it would not switch the output on.
    m_pulseLength = length;
    m_pulseCount = length;
}

void ModuleIo::RunTimedPulse()
{
    int left = m_pulseCount.load();
    if (left == 0)
        return;
    // The length is counted in polls that get this far: with 3, the first switches the output on,
    // the second only counts and the third switches it off.
    if (left == m_pulseLength.load())
        SetOutputUnbuffered(kLubricationOutput, true);
    // A pulse started meanwhile from the GUI wins over this count-down.
    if (m_pulseCount.compare_exchange_strong(left, left - 1) && left == 1)
        SetOutputUnbuffered(kLubricationOutput, false);
}

void ModuleIo::PollHandwheel()
{
    switch (m_host.HandwheelKind()) {
    case 1: {
        if (m_dravelModule == nullptr)
            break;
        std::array<int32_t, 6> values{};
        // If the read fails, the wheel data of the last good poll stays in place.
        if (m_driver->GetPosition(m_dravelModule->m_handle, values.data(), 6, nullptr))
            for (size_t i = 0; i < values.size(); ++i)
                m_wheelData[i].store(values[i], std::memory_order_relaxed);
        // A pending text is sent on odd counts only, so at most every second poll; the other polls
        // send a nop.
        const unsigned old = m_displayToggle++;
        if ((old & 1) != 0 && IsDisplayPending())
            UpdateDisplay();
        else
            m_driver->SendNop(m_dravelModule->m_handle);
        break;
    }
    case 3: {
        int32_t values[3] = {};
        m_host.UsbHandwheel(values);
        for (size_t i = 0; i < 3; ++i)
            m_wheelData[i].store(values[i], std::memory_order_relaxed);
        break;
    }
    default:
        for (size_t i = 0; i < 3; ++i)
            m_wheelData[i].store(0, std::memory_order_relaxed);
        break;
    }
}

// ---------------------------------------------------------------- display text

void ModuleIo::SetDisplayText(const std::string& utf8)
{
    // Text and pending flag change under one lock, so UpdateDisplay cannot clear the flag for a
    // text it has not sent.
    std::lock_guard<std::mutex> lock(m_displayMutex);
    m_displayText = ToLatin1(utf8);
    m_displayPending = true;
}

void ModuleIo::SetDisplayLine(int line)
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    m_displayLine = line;
    m_displayPending = true;
}

bool ModuleIo::IsDisplayPending() const
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    return m_displayPending;
}

void ModuleIo::UpdateDisplay()
{
    std::string text;
    int line = 0;
    {
        // The lock covers only the copy; the transfer runs without it, so a caller of
        // SetDisplayText does not wait for the module.
        std::lock_guard<std::mutex> lock(m_displayMutex);
        if (!m_displayPending)
            return;
        text = m_displayText;
        line = m_displayLine;
    }
    LogMessage(kLogDisplay, "UpdateDisplay: l=%d %s", line, text.c_str());
    uint8_t bytes[DoriVozevu::kMaxDisplayBytes + 1] = {};
    const int length = DoriVozevu::FormatDisplayLine(text.c_str(), bytes);
    const uint32_t handle = m_dravelModule != nullptr ? m_dravelModule->m_handle : 0;
    if (m_driver == nullptr || handle == 0 ||
        !m_driver->SetDisplayText(handle, static_cast<uint16_t>(line), bytes, length))
        return; // stays pending: the next poll sends it again
    std::lock_guard<std::mutex> lock(m_displayMutex);
    if (m_displayText == text && m_displayLine == line) // unless a newer text came meanwhile
        m_displayPending = false;
}

// ---------------------------------------------------------------- signals

bool ModuleIo::GetInput(int signal) const
{
    return m_snapshot->ReadInput(signal, &m_logic, m_mapping.GetModbus());
}

double ModuleIo::GetAnalogInput(int signal) const
{
    return m_snapshot->ReadAnalog(signal, m_mapping.GetModbus());
}

bool ModuleIo::IsInputUnwired(int signal) const
{
    return m_snapshot->IsInputUnwired(signal);
}

bool ModuleIo::GetOutputState(int signal) const
{
    return m_mapping.IsOutputOn(signal);
}

void ModuleIo::SetOutput(int signal, bool on, bool unbuffered, OutputQueue& queue)
{
    const OutputSignal* out = m_snapshot->GetOutput(signal);
    if (out == nullptr)
        return;
    // An unchanged state is sent again only when the caller asks for unbuffered output or the last
    // call left the signal marked as forced.
    if (m_mapping.IsOutputOn(signal) == on && !unbuffered && !m_mapping.IsOutputForced(signal)) {
        LogMessage(0x86, "  SetOutput #%d isOn=%d", signal, on ? 1 : 0);
        return;
    }
    // True as long as this signal's pins have all gone through the controller's queue; the first
    // pin on another module ends that.
    bool synced = !unbuffered;
    for (size_t slot = 0; slot < OutputSignal::kMaxPins; ++slot) {
        const IoPin& pin = out->m_pins[slot];
        if (!pin.IsAssigned())
            break;
        if (pin.IsModbus()) {
            ModbusRegisters* modbus = m_mapping.GetModbus();
            if (m_modbusOn && modbus != nullptr && modbus->HasRegister(pin.GetDevice(), pin.GetRegister(), 1))
                modbus->ScheduleWrite(pin.GetModbusKey(1), pin.GetBit(), on);
            else
                unbuffered = true; // sent again next time, also when the state is the same
            continue;
        }
        if (!pin.IsModulePin())
            continue;
        IoModuleBase* module = out->m_modules[slot];
        if (module == nullptr)
            break;
        // Pin numbers include the module's base: with a base of 100, pin 105 is the module's pin
        // 5.
        const int bit = module->OutputBitOfPin(pin.GetPin() - module->GetBasePin());
        module->SetOutputBit(bit, on);
        if (signal == 1)
            LogMessage(0x83, "InternalSetOutput Enable=%d", on ? 1 : 0);
        const bool primary = static_cast<IoModule*>(module) == m_snapshot->FirstModule();
        const bool driver = m_driver != nullptr && module->m_handle != 0;
        if (unbuffered) {
            LogMessage(0x84, "  UBufOutput #%d=%d after %X", signal, on ? 1 : 0, module->m_outputWord.load());
            if (driver)
                m_driver->UBufOutput(module->m_handle, bit, on);
        } else if (synced && primary) {
            LogMessage(0x84, "  SetOutput #%d=%d after %X", signal, on ? 1 : 0, module->m_outputWord.load());
            queue.QueueOutput(bit, on);
        } else {
            // Another module has no place in the controller's queue: it
            // switches once the queue has run empty, and so do the pins after it.
            if (synced)
                queue.WaitForQueue();
            synced = false;
            LogMessage(0x84, "  SetOutput #%d=%d after %X", signal, on ? 1 : 0, module->m_outputWord.load());
            if (driver)
                m_driver->SetOutputSynced(module->m_handle, bit, on, nullptr, false);
        }
    }
    m_mapping.SetOutputOn(signal, on);
    // The mark makes the next SetOutput send even if the state is the same, since the check at the
    // top lets forced signals through.
    m_mapping.SetOutputForced(signal, unbuffered);
}

void ModuleIo::SetArcStop(bool on)
{
    // Entered with whenInactive set, so losing the arc-OK signal is what stops the motion.
    // InitInOut builds the condition afresh, so the entry does not survive a new start.
    if (on)
        m_stopCondition.AddSignal(kArcOkInput, false, true);
    else
        m_stopCondition.RemoveSignal(kArcOkInput);
    // Armed again at once when the link is up; otherwise only the stored condition changes.
    if (m_linkUp)
        m_stopCondition.SetStopCondition(m_driver, m_registered);
}

uint16_t ModuleIo::ControllerOutputWord() const
{
    const auto* controller = dynamic_cast<const IoModuleBase*>(m_snapshot->FirstModule());
    // Zero when the first module is missing or is not an IoModuleBase; otherwise the low 16 bits
    // of its word.
    return controller != nullptr ? static_cast<uint16_t>(controller->m_outputWord.load()) : 0;
}

void ModuleIo::MarkOutput(int signal, bool on)
{
    // Records the state without sending anything, so a later SetOutput with the same state is
    // skipped unless it is unbuffered or forced.
    if (m_snapshot->GetOutput(signal) != nullptr)
        m_mapping.SetOutputOn(signal, on);
}

void ModuleIo::SetOutputUnbuffered(int signal, bool on)
{
    const OutputSignal* out = m_snapshot->GetOutput(signal);
    if (out == nullptr || (m_mapping.IsOutputOn(signal) == on && !m_mapping.IsOutputForced(signal)))
        return;
    bool forced = false;
    for (size_t slot = 0; slot < OutputSignal::kMaxPins; ++slot) {
        const IoPin& pin = out->m_pins[slot];
        IoModuleBase* module = out->m_modules[slot];
        if (pin.IsModulePin() && module != nullptr) {
            const int bit = module->OutputBitOfPin(pin.GetPin() - module->GetBasePin());
            module->SetOutputBit(bit, on);
            // Returns before the state is recorded, so a later call with the same value is not
            // mistaken for one already done.
            if (m_driver != nullptr && module->m_handle != 0 && !m_driver->UBufOutput(module->m_handle, bit, on)) {
                Fail();
                return;
            }
        } else if (pin.IsModbus()) {
            ModbusRegisters* modbus = m_mapping.GetModbus();
            // Without the exchange the state is sent again by the next set.
            if (m_modbusOn.load() && modbus != nullptr && modbus->HasRegister(pin.GetDevice(), pin.GetRegister(), 1))
                modbus->ScheduleWrite(pin.GetModbusKey(1), pin.GetBit(), on);
            else
                forced = true;
        }
    }
    m_mapping.SetOutputOn(signal, on);
    m_mapping.SetOutputForced(signal, forced);
}
