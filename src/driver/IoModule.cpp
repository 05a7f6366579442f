/*
 * Turns the identification texts of a module into a kind code and a minimum firmware version.
 * CheckKind reads a record through the driver with GetInfoRecord and passes it to GetModuleKind,
 * which ends in the three-argument CheckFirmware. That rule compares the module name with texts
 * built from a model and a vendor name. The vendor names are shared by the whole process, so
 * SetVendorNames has to run before modules are classified under other names.
 */
#include "driver/IoModule.h"

#include "driver/DoriVozevu.h"
#include "driver/ModuleKind.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
struct IdentityConfig {
    std::mutex lock;
    std::string maker = "Dodizor";
    std::string resellerA = "Tekvaro";
    std::string resellerB = "Miltrade";
};

// Built on the first call, so the names are ready even for code that runs during static
// initialisation.
IdentityConfig& Config()
{
    static IdentityConfig config;
    return config;
}

// Record fields have a fixed size and may fill it without a terminating zero, so the length is
// capped at the field size.
std::string FixedText(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

int ConfiguredMachineKind()
{
    return TheGeneralSettings()->MachineType;
}

constexpr const char* kFirmwareNew = "1.40";
constexpr const char* kFirmwareBase = "1.35";
constexpr const char* kFirmwareLow = "1.34";
} // namespace

IoModule::IoModule() = default;

IoModule::~IoModule() = default;

std::string IoModule::FormatMacSuffix(const ModuleInfoRecord& record)
{
    // The text needs ten bytes: the '#', eight hex digits and the terminating zero. Bytes 0A 1B 2C
    // 3D give "#0A1B2C3D".
    char text[16];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X%02X", record.mac[2], record.mac[3], record.mac[4], record.mac[5]);
    return text;
}

std::string IoModule::MakeDisplayName(const ModuleInfoRecord& record)
{
    return FixedText(record.name, sizeof(record.name)) + " " + FormatMacSuffix(record);
}

std::string IoModule::GetModelName(const ModuleInfoRecord& record)
{
    std::string name = FixedText(record.name, sizeof(record.name));
    size_t blank = name.find(' ');
    // A name without a blank is returned whole; one that starts with a blank gives an empty model.
    return blank == std::string::npos ? name : name.substr(0, blank);
}

int IoModule::GetModuleKind(const ModuleInfoRecord& record)
{
    std::string required;
    return CheckFirmware(record, required);
}

std::string IoModule::VersionOf(const char* text, size_t size)
{
    std::string whole = FixedText(text, size);
    // "Hw V1.10" has its last 'V' at index 3, which leaves "1.10". A text without a 'V' is
    // compared as it stands.
    size_t v = whole.rfind('V');
    return v == std::string::npos ? whole : whole.substr(v + 1);
}

int IoModule::CheckFirmware(const ModuleInfoRecord& record, std::string& required)
{
    return CheckFirmware(record, required, ConfiguredMachineKind());
}

int IoModule::CheckFirmware(const ModuleInfoRecord& record, std::string& required, int machineKind)
{
    // Versions compare as texts on purpose: the firmware numbers itself that way.
    const std::string hw = VersionOf(record.hw, sizeof(record.hw));
    const std::string sw = VersionOf(record.sw, sizeof(record.sw));
    const std::string brand = FixedText(record.name, sizeof(record.name));

    // This test comes before the name is looked at: with hardware "1.10" and software "1.35" the
    // result is "too old" with "1.40" required, whatever the module is called. As text, "1.9"
    // ranks above "1.10".
    if (hw >= "1.10") {
        required = kFirmwareNew;
        if (sw < kFirmwareNew)
            return MODULE_FIRMWARE_TOO_OLD;
    } else {
        required = kFirmwareBase;
    }
    const std::string stepOne = required;

    std::string maker, resellerA, resellerB;
    {
        // The three names are copied under one lock, so a concurrent SetVendorNames cannot mix old
        // and new names within a check, and the comparisons below run without the lock.
        std::lock_guard<std::mutex> guard(Config().lock);
        maker = Config().maker;
        resellerA = Config().resellerA;
        resellerB = Config().resellerB;
    }
    auto is = [&](const char* model, const std::string& vendor) { return brand == std::string(model) + " " + vendor; };
    // Replaces the minimum set above by that of the matched model, so 'required' fits the returned
    // kind. A version equal to the minimum passes.
    auto decide = [&](const std::string& need, int kind) {
        required = need;
        return sw < need ? static_cast<int>(MODULE_FIRMWARE_TOO_OLD) : kind;
    };
    const std::string corvaneNeed = MachineKinds::IsEngraver(machineKind) ? kFirmwareLow : kFirmwareBase;

    if (is("Sepral", maker))
        return MODULE_NOT_ACCEPTED;
    if (is("Corvane", maker) || is("Corvane", resellerA) || is("Corvane", resellerB))
        return decide(corvaneNeed, MODULE_MOTION_CONTROLLER);
    if (is("Corvane+THC", maker) || is("Corvane+THC", resellerA))
        return decide(corvaneNeed, MODULE_MOTION_CONTROLLER);
    if (is("Lumark", maker) || is("Lumark", resellerA))
        return decide(stepOne, MODULE_BREAKOUT);
    if (is("Lumark2", maker))
        return decide(stepOne, MODULE_BREAKOUT_2);
    // Machine kind 3 accepts "1.34" here where others need the minimum of the hardware step. With
    // hardware from "1.10" on, the software has already passed "1.40".
    if (is("Lumark2", resellerA))
        return decide(machineKind == 3 ? std::string(kFirmwareLow) : stepOne, MODULE_BREAKOUT_2);
    if (is("Halvorn", maker))
        return decide(stepOne, MODULE_HALVORN);
    if (is("NetDravel3", maker) || is("NetDravel3", resellerA))
        return decide(kFirmwareLow, MODULE_HANDSET_1);
    if (is("NetDravel4", maker) || is("NetDravel4", resellerA))
        return decide(kFirmwareLow, MODULE_HANDSET_2);
    if (is("Ferrow1", maker) || is("Ferrow1", resellerA))
        return decide(kFirmwareLow, MODULE_IO_EXTENSION);
    return MODULE_NOT_ACCEPTED;
}

bool IoModule::HasExtendedFirmware(const ModuleInfoRecord& record)
{
    // Firmware below the minimum gives another kind code, so the version is compared just for an
    // accepted module: "1.42" passes, "1.41" does not.
    return GetModuleKind(record) == MODULE_BREAKOUT_2 && VersionOf(record.sw, sizeof(record.sw)) >= "1.42";
}

void IoModule::SetVendorNames(const std::string& maker, const std::string& resellerA, const std::string& resellerB)
{
    std::lock_guard<std::mutex> guard(Config().lock);
    Config().maker = maker;
    Config().resellerA = resellerA;
    Config().resellerB = resellerB;
}

const std::string& IoModule::MakerName()
{
    return Config().maker;
}

const std::string& IoModule::ResellerAName()
{
    return Config().resellerA;
}

const std::string& IoModule::ResellerBName()
{
    return Config().resellerB;
}

bool IoModule::GetInfoRecord(ModuleInfoRecord& record) const
{
    if (m_driver == nullptr)
        return false;
    uint32_t handle = m_handle;
    if (handle == 0) {
        if (!m_mac.IsValid())
            return false;
        // The handle found is not stored, so a module without one is searched again on the next
        // call.
        handle = m_driver->SearchModule(m_mac.Bytes());
    }
    if (handle == 0)
        return false;
    return m_driver->GetModuleInfo(handle, &record, sizeof(record));
}

int IoModule::CheckKind() const
{
    ModuleInfoRecord record;
    if (!GetInfoRecord(record))
        return MODULE_NOT_ACCEPTED;
    return GetModuleKind(record);
}
