#pragma once

#include "foundation/MacAddress.h"

#include <functional>
#include <string>
#include <vector>

class IoMapping;
class ParaFile;
class SettingsStore;

// What the operator chose in the hardware set-up.
struct HardwareChoice {
    std::vector<MacAddress> modules; // connected modules, primary first
    bool configValid = false;        // an axis controller first, no problem entry
    bool demoTicked = false;
    int primaryKind = 0;
};

// Applies a hardware choice to the settings, the module list and the table
// files, or puts back what the files held. Module opening blocks on the
// network: a GUI caller passes an OpenModules that runs it on a worker.
class HardwareApply {
public:
    enum class Stage { ModulesFailed, NeedsTest, Ready };

    // The module-list step; by default IoMapping::CheckModulesOpen.
    using OpenModules = std::function<int()>;

    HardwareApply(SettingsStore& store, ParaFile& parameterFile, ParaFile& mappingFile, IoMapping& mapping,
                  OpenModules openModules = {});

    // At the dialog's opening: remembers the usable configuration and the two
    // hardware settings, so a failed or cancelled change puts them back.
    void Open(bool validAtOpen, const MacAddress& primaryAtOpen, int primaryKindAtOpen);

    // Stores the choice in the settings and rebuilds and opens the module list.
    Stage Begin(const HardwareChoice& choice);
    // After Begin (and a passed test): rewrites both files. The files that
    // could not be written (left as they were); the choice stays in use.
    [[nodiscard]] std::vector<std::string> Finish();
    // Cancel, or a failed test: the settings at opening, the module list and
    // signals from the mapping file.
    void Restore();

    // Begin, the test when the primary module changed, then Finish or Restore;
    // true only when the choice is in use and saved.
    [[nodiscard]] bool Save(const HardwareChoice& choice, const std::function<bool()>& estopTest);

    bool PrimaryChanged() const { return m_primaryChanged; }
    // A change to or from the 50-pin breakout: pin assignments may be lost.
    bool TypeChangeWarning() const;

private:
    SettingsStore& m_store;
    ParaFile& m_parameterFile;
    ParaFile& m_mappingFile;
    IoMapping& m_mapping;
    OpenModules m_openModules;

    bool m_validAtOpen = false;
    MacAddress m_primaryAtOpen;
    int m_primaryKindAtOpen = 0;
    std::string m_controllerAdrAtOpen;
    int m_demoModeAtOpen = 0;

    bool m_configValid = false;
    bool m_primaryChanged = false;
    int m_primaryKindNew = 0;
};
