#pragma once

#include "driver/ModuleInfoRecord.h"
#include "foundation/MacAddress.h"

#include <cstdint>
#include <string>

class DoriVozevu;

// One entry of the module list: a module's driver handle, its texts and MAC,
// plus the static rules that turn a module's identification into its kind.
class IoModule {
public:
    IoModule();
    virtual ~IoModule();

    // "#%02X%02X%02X%02X" of MAC bytes 2..5.
    static std::string FormatMacSuffix(const ModuleInfoRecord& record);
    // "<module name> #%02X%02X%02X%02X".
    static std::string MakeDisplayName(const ModuleInfoRecord& record);
    // The module name up to its first blank.
    static std::string GetModelName(const ModuleInfoRecord& record);
    static int GetModuleKind(const ModuleInfoRecord& record);
    // The module kind code (ModuleKind); 'required' receives the minimum
    // firmware version text. Uses the machine kind of the general settings.
    static int CheckFirmware(const ModuleInfoRecord& record, std::string& required);
    static int CheckFirmware(const ModuleInfoRecord& record, std::string& required, int machineKind);
    static bool HasExtendedFirmware(const ModuleInfoRecord& record);

    // The version part of a "Hw V1.10"/"Sw V1.35" text: what follows the last 'V'.
    static std::string VersionOf(const char* text, size_t size);

    // The vendor parts of the accepted brand texts ("<model> <vendor>").
    static void SetVendorNames(const std::string& maker, const std::string& resellerA, const std::string& resellerB);
    static const std::string& MakerName();
    static const std::string& ResellerAName();
    static const std::string& ResellerBName();

    // Fills the record from the driver, looking the module up by its MAC while
    // it has no handle. False without a driver, when no handle is found or the
    // driver fails.
    bool GetInfoRecord(ModuleInfoRecord& record) const;
    // The kind code of the module's record, 0 when it cannot be read.
    int CheckKind() const;
    // False for the stand-in of a start without modules: there is nothing
    // to open, list or store for it.
    bool HasAddress() const { return m_mac.IsValid(); }

    // The driver the module is reached through, set by whoever lists the
    // module; not owned. Without one the module is not reached.
    DoriVozevu* m_driver = nullptr;
    uint32_t m_handle = 0;
    std::string m_displayName;
    std::string m_label;
    std::string m_number;
    MacAddress m_mac;
};
