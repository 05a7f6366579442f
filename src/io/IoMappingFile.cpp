/*
 * Saves the signal mapping to a parameter file and rebuilds it from one. Signals are stored as
 * indexed records, with separate counts for inputs and outputs. Reading fills a RecordHead, turns
 * it into an IoPin, assigns the signal and, for records without a range, keeps a BackupSignal
 * noting whether the assignment took. Writing puts the live signals first, then the copies the
 * live mapping could not take, so a record outlasts a session in which its module was missing. A
 * read ends by publishing the new snapshot to the worker.
 */
#include "io/IoMapping.h"

#include "driver/IoModuleBase.h"
#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

namespace {

constexpr int kLogMapping = 19;
constexpr int kLogAssign = 132;

std::string RangeText(double value)
{
    return Utils::FormatNumber(value, 9, true);
}

void SetIoRange(ParaFile& file, bool output, const std::string& name, int index, double value)
{
    file.SetValue((output ? "out" : "in") + Parameters::MakeIndexedKey(name, index), RangeText(value));
}

// The four range keys of a record; false when one is missing.
bool ReadRange(ParaFile& file, bool output, int i, int32_t& minReg, int32_t& maxReg, double& minVal, double& maxVal)
{
    // Stops at the first missing key, so some arguments may already be filled on false; both
    // callers use the values after true alone.
    return Parameters::GetIoInt(file, output, "MinReg", i, minReg) &&
           Parameters::GetIoInt(file, output, "MaxReg", i, maxReg) &&
           Parameters::GetIoDouble(file, output, "MinVal", i, minVal) &&
           Parameters::GetIoDouble(file, output, "MaxVal", i, maxVal);
}

// The keys every record needs; false when the record is to be skipped.
struct RecordHead {
    bool hasRange = false;
    int32_t signal = 0;
    // Depends on kind: a global pin for a module, the negated number for a net, the bit for
    // Modbus.
    int32_t pinValue = 0;
    int32_t kind = IoPin::Module;
    int32_t device = 0;
    int32_t reg = 0;
    std::string name;
};

bool ReadRecordHead(ParaFile& file, bool output, int i, RecordHead& head)
{
    Parameters::GetIoBool(file, output, "HasRange", i, head.hasRange);
    if (!Parameters::GetIoInt(file, output, "Signal", i, head.signal) ||
        !Parameters::GetIoInt(file, output, "Pin", i, head.pinValue) ||
        !Parameters::GetIoString(file, output, "Name", i, head.name))
        return false;
    // An input with Pin -3 and no SigType becomes a net here and later NetPin(3). This must come
    // before SigType is read, so that a stored kind replaces the assumption.
    if (!output && head.pinValue < 0) // input files from before the kind key
        head.kind = IoPin::Net;
    Parameters::GetIoInt(file, output, "SigType", i, head.kind);
    return head.kind != IoPin::Modbus || (Parameters::GetIoInt(file, output, "Device", i, head.device) &&
                                          Parameters::GetIoInt(file, output, "Register", i, head.reg));
}

} // namespace

void IoMapping::WriteSignal(ParaFile& file, int index, bool isOutput, const Signal& signal, const IoPin& pin,
                            bool invert, int32_t safetyLevel)
{
    Parameters::SetIoInt(file, isOutput, "Signal", index, signal.m_number);
    Parameters::SetIoString(file, isOutput, "Name", index, signal.m_name);
    Parameters::SetIoInt(file, isOutput, "HasRange", index, signal.m_hasRange ? 1 : 0);
    Parameters::SetIoInt(file, isOutput, "SigType", index, pin.GetKind());
    // Pin differs in meaning by kind, and net 3 is stored as -3. A kind outside these three gets
    // no Pin key, and ReadRecordHead skips a record without one.
    switch (pin.GetKind()) {
    case IoPin::Module:
        Parameters::SetIoInt(file, isOutput, "Pin", index, pin.GetPin());
        break;
    case IoPin::Net:
        Parameters::SetIoInt(file, isOutput, "Pin", index, -pin.GetNet());
        break;
    case IoPin::Modbus:
        Parameters::SetIoInt(file, isOutput, "Pin", index, pin.GetBit());
        Parameters::SetIoInt(file, isOutput, "Device", index, pin.GetDevice());
        Parameters::SetIoInt(file, isOutput, "Register", index, pin.GetRegister());
        break;
    default:
        break;
    }
    // An input gets either the range keys or Invert. ReadInputRecord gives up an on/off input
    // without Invert, so the key is written even when it is 0.
    if (signal.m_hasRange) {
        Parameters::SetIoInt(file, isOutput, "MinReg", index, signal.m_registerMin);
        Parameters::SetIoInt(file, isOutput, "MaxReg", index, signal.m_registerMax);
        SetIoRange(file, isOutput, "MinVal", index, signal.m_valueMin);
        SetIoRange(file, isOutput, "MaxVal", index, signal.m_valueMax);
    } else if (!isOutput) {
        Parameters::SetIoInt(file, false, "Invert", index, invert ? 1 : 0);
    }
    if (isOutput)
        Parameters::SetIoInt(file, true, "SafetyLevel", index, safetyLevel);
}

// Live signals take the first indices and held-back copies continue the same counter, so the
// reader's loop meets no gaps: two live inputs and one held copy use 0, 1 and 2, and NumInputs is
// 3.
bool IoMapping::WriteToFile(ParaFile& file, bool withModules, const GeneralSettings& settings)
{
    LogMessage(kLogMapping, "WriteMapping");
    // The live mapping is what the operator edits whenever a module is listed,
    // the stand-in of a demo start included; only without one do the records
    // read last go back unchanged.
    const bool live = !m_modules.empty();
    // A record the live mapping could not take stays as read while its module
    // is absent or closed; an open module that refused it has the last word.
    const auto heldBack = [this, live](const BackupSignal& copy) {
        // Signals cleared by new module objects were never read onto them.
        if (!live || m_signalsNeedReading)
            return true;
        if (copy.m_applied)
            return false;
        // A copy on a net or Modbus bit has no module, so it is held back whenever it was not
        // applied. A module pin outside the current pin ranges counts as an absent module.
        const IoModuleBase* module = copy.m_pin.IsModulePin() ? FindModuleOfPin(copy.m_pin.GetPin()) : nullptr;
        return module == nullptr || module->m_handle == 0;
    };
    int i = 0;
    if (live) {
        for (int n = 1; n < kCount; ++n) {
            const InputSignal* in = GetInput(n);
            if (in != nullptr && (in->m_pin.IsAssigned() || IsCustomSignal(n)))
                WriteSignal(file, i++, false, *in, in->m_pin, in->m_invert, 0);
        }
    }
    // An input has one pin, so a number assigned meanwhile wins over its old record. Writing both
    // would let the old one, coming later, replace it on the next read.
    for (const BackupSignal& copy : m_inputCopies)
        if (heldBack(copy) && !(live && IsInputAssigned(copy.m_number)))
            WriteSignal(file, i++, false, copy, copy.m_pin, copy.m_invert, 0);
    Parameters::SetInt(file, "NumInputs", i);

    int o = 0;
    if (live)
        ForEachOutputSlot([&](const OutputSignal& out, int slot) {
            WriteSignal(file, o++, true, out, out.m_pins[static_cast<size_t>(slot)], false, out.m_safetyLevel);
        });
    // An output may sit on several pins, so a held record normally stays beside live ones of the
    // same number. While the signals still wait to be read again, an output assigned anew replaces
    // its old records instead.
    for (const BackupSignal& copy : m_outputCopies)
        if (heldBack(copy) && !(live && m_signalsNeedReading && IsOutputAssigned(copy.m_number)))
            WriteSignal(file, o++, true, copy, copy.m_pin, false, copy.m_safetyLevel);
    Parameters::SetInt(file, "NumOutputs", o);
    if (i == 0 || o == 0)
        LogMessage(kLogMapping, "Trying to save empty IO-mapping");

    if (withModules && !settings.IsDemoMode()) {
        // The stand-in has no address to store.
        int k = 0;
        // k counts stored addresses, not list positions: if the second of three modules has no
        // address, the keys are 0 and 1 and moduleNum is 2.
        for (const auto& module : m_modules)
            if (module->HasAddress())
                Parameters::SetIndexedString(file, "moduleAdr", k++, module->m_mac.ToString());
        Parameters::SetInt(file, "moduleNum", k);
    }
    m_names.WriteToFile(file);
    return live;
}

void IoMapping::ReadMapping(ParaFile& file)
{
    LogMessage(kLogMapping, "ReadMapping");
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    bool keepExisting = false;
    Parameters::GetInt(file, "NumInputs", numInputs);
    Parameters::GetInt(file, "NumOutputs", numOutputs);
    Parameters::GetBool(file, "KeepExisting", keepExisting);
    // Outputs are removed in a pass of their own because one number may fill several records, one
    // per pin; removing it while reading would discard pins restored from earlier records. Inputs
    // need no such pass, as ReadInputRecord removes each one itself.
    if (keepExisting) {
        for (int j = 0; j < numOutputs; ++j) {
            int32_t signal = 0;
            if (Parameters::GetIoInt(file, true, "Signal", j, signal))
                RemoveOutput(signal);
        }
    } else {
        ClearSignals();
        AssignDefaultSignals();
    }
    for (int i = 0; i < numInputs; ++i)
        ReadInputRecord(file, i);
    for (int j = 0; j < numOutputs; ++j)
        ReadOutputRecord(file, j);
    m_signalsNeedReading = false;
    Publish();
}

// The old assignment goes once the head is complete, so a record with an unusable head leaves the
// number as it was. Of two records with the same number, the later replaces the earlier.
void IoMapping::ReadInputRecord(ParaFile& file, int i)
{
    RecordHead head;
    if (!ReadRecordHead(file, false, i, head))
        return;
    RemoveInput(head.signal);
    IoPin pin;
    if (head.kind == IoPin::Module) {
        pin = IoPin::ModulePin(head.pinValue);
        LogMessage(kLogAssign, "AssignInput s=%d p=%d n=%s", head.signal, head.pinValue, head.name.c_str());
    } else if (head.kind == IoPin::Net) {
        pin = IoPin::NetPin(-head.pinValue);
        LogMessage(kLogAssign, "AssignInput Logic s=%d #N=%d n=%s", head.signal, -head.pinValue, head.name.c_str());
    } else if (head.kind == IoPin::Modbus) {
        pin = IoPin::ModbusBit(head.device, head.reg, head.pinValue);
        if (!head.hasRange)
            LogMessage(kLogAssign, "AssignInput MODBUS s=%d d=%d r=%d n=%s", head.signal, head.device, head.reg,
                       head.name.c_str());
    }
    if (head.kind == IoPin::Modbus && head.hasRange) {
        int32_t minReg = 0, maxReg = 0;
        double minVal = 0.0, maxVal = 0.0;
        if (ReadRange(file, false, i, minReg, maxReg, minVal, maxVal) &&
            AssignInputRange(head.signal, pin, minVal, maxVal, minReg, maxReg, head.name))
            LogMessage(kLogAssign, "AssignInput analogue s=%d d=%d r=%d n=%s", head.signal, head.device, head.reg,
                       head.name.c_str());
        return;
    }
    bool invert = false;
    if (!Parameters::GetIoBool(file, false, "Invert", i, invert))
        return;
    // Kept whether or not the assignment took. With m_applied true the live mapping speaks for the
    // record; with false WriteToFile can put it back while its module is absent or closed.
    BackupSignal copy;
    copy.m_applied = AssignInput(head.signal, pin, invert, head.name);
    copy.m_number = head.signal;
    copy.m_name = head.name;
    copy.m_pin = pin;
    copy.m_invert = invert;
    m_inputCopies.push_back(copy);
}

void IoMapping::ReadOutputRecord(ParaFile& file, int j)
{
    RecordHead head;
    if (!ReadRecordHead(file, true, j, head))
        return;
    IoPin pin; // an output is never restored onto a net
    if (head.kind == IoPin::Module) {
        pin = IoPin::ModulePin(head.pinValue);
        LogMessage(kLogAssign, "AssignOutput s=%d p=%d n=%s", head.signal, head.pinValue, head.name.c_str());
    } else if (head.kind == IoPin::Modbus) {
        pin = IoPin::ModbusBit(head.device, head.reg, head.pinValue);
    }
    // The pin is taken from whichever output holds it, a default one included. The signal's own
    // output is not removed, since earlier records may have given it other pins.
    RemoveOutputPinEverywhere(pin);
    if (head.kind == IoPin::Modbus && head.hasRange) {
        int32_t minReg = 0, maxReg = 0;
        double minVal = 0.0, maxVal = 0.0;
        if (ReadRange(file, true, j, minReg, maxReg, minVal, maxVal) &&
            AssignOutputRange(head.signal, pin, minVal, maxVal, minReg, maxReg, head.name))
            LogMessage(kLogAssign, "AssignOutput analogue s=%d d=%d r=%d n=%s", head.signal, head.device, head.reg,
                       head.name.c_str());
        return;
    }
    if (head.kind == IoPin::Modbus)
        LogMessage(kLogAssign, "AssignOutput MODBUS s=%d d=%d r=%d n=%s", head.signal, head.device, head.reg,
                   head.name.c_str());
    const bool applied = AssignOutput(head.signal, pin, head.name);
    int32_t level = 0;
    const bool hasLevel = Parameters::GetIoInt(file, true, "SafetyLevel", j, level);
    if (hasLevel)
        SetSafetyLevel(head.signal, level);
    BackupSignal copy;
    copy.m_number = head.signal;
    copy.m_name = head.name;
    copy.m_pin = pin;
    copy.m_applied = applied;
    // Without a stored level the copy takes that of the live output, or 0 when there is none. A
    // level from the file is kept even if the assignment failed, so a held-back record does not
    // lose it.
    copy.m_safetyLevel =
        hasLevel ? level : (GetOutput(head.signal) != nullptr ? GetOutput(head.signal)->m_safetyLevel : 0);
    m_outputCopies.push_back(copy);
}
