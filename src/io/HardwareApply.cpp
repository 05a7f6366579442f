/*
 * Carries a hardware choice through in two phases: Begin changes the settings and the live
 * mapping, Finish rewrites the mapping and writes both files. Open has to run first, because the
 * values it remembers decide whether the primary module changed and what Restore puts back. Until
 * Finish the mapping file object keeps its old content, which is what Restore rebuilds the modules
 * and signals from. Save runs the whole sequence in one call.
 */
#include "io/HardwareApply.h"

#include "driver/IoModule.h"
#include "foundation/LogMessage.h"
#include "io/IoMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include <memory>
#include <utility>

namespace {

constexpr int kDemoBit = 1;
constexpr int kHardwareBit = 2;
constexpr int kBreakoutKind = 7;

} // namespace

HardwareApply::HardwareApply(SettingsStore& store, ParaFile& parameterFile, ParaFile& mappingFile, IoMapping& mapping,
                             OpenModules openModules)
    : m_store(store), m_parameterFile(parameterFile), m_mappingFile(mappingFile), m_mapping(mapping),
      m_openModules(std::move(openModules))
{
    // The lambda refers to the caller's mapping, the same object as m_mapping, so it stays usable
    // as long as this object does.
    if (!m_openModules)
        m_openModules = [&mapping] { return mapping.CheckModulesOpen(); };
}

void HardwareApply::Open(bool validAtOpen, const MacAddress& primaryAtOpen, int primaryKindAtOpen)
{
    m_validAtOpen = validAtOpen;
    // Without a usable configuration the empty address is kept, which Begin's comparison relies
    // on.
    m_primaryAtOpen = validAtOpen ? primaryAtOpen : MacAddress();
    m_primaryKindAtOpen = validAtOpen ? primaryKindAtOpen : 0;
    const auto settings = m_store.Current()->general;
    m_controllerAdrAtOpen = settings->ControllerAdr;
    m_demoModeAtOpen = settings->DemoMode;
    m_primaryChanged = false;
    m_primaryKindNew = 0;
}

HardwareApply::Stage HardwareApply::Begin(const HardwareChoice& choice)
{
    // An empty list counts as invalid whatever the flag says, so front() below has an element.
    m_configValid = choice.configValid && !choice.modules.empty();
    std::string adr;
    int demo = kDemoBit;
    m_primaryChanged = false;
    m_primaryKindNew = 0;
    if (m_configValid) {
        adr = choice.modules.front().ToString();
        // The demo mode is a set of bits: 2 for hardware alone, 3 for hardware with the demo tick,
        // 1 when no valid hardware was chosen.
        demo = kHardwareBit | (choice.demoTicked ? kDemoBit : 0);
        // An invalid address equals nothing, so a first choice counts as a change.
        m_primaryChanged = !(choice.modules.front() == m_primaryAtOpen);
        m_primaryKindNew = choice.primaryKind;
    }
    m_store.EditGeneralSettings([&](GeneralSettings& s) {
        s.ControllerAdr = adr;
        s.DemoMode = demo;
    });
    GeneralSettings saved = *m_store.Current()->general;
    saved.Save(m_parameterFile, true);

    m_mapping.Clear();
    if (m_configValid) {
        for (const MacAddress& mac : choice.modules) {
            auto module = std::make_shared<IoModule>();
            module->m_mac = mac;
            m_mapping.SetModule(std::move(module));
        }
    } else if (m_mapping.AddStandInWhenEmpty()) {
        // No hardware chosen: the signals stay assignable in demo mode.
        m_mapping.ReadMapping(m_mappingFile);
    }
    // The modules must be listed before this step and opened before the mapping is read, as closed
    // modules cannot take their records.
    const bool opened = m_openModules() != 0;
    // Read even when opening failed: the writer keeps the records the
    // closed modules could not take, so no later save loses them.
    m_mapping.ReadMapping(m_mappingFile);
    m_mapping.Publish();
    if (!opened) {
        // Also keeps TypeChangeWarning quiet after a failed opening.
        m_configValid = false;
        return Stage::ModulesFailed;
    }
    return m_primaryChanged ? Stage::NeedsTest : Stage::Ready;
}

std::vector<std::string> HardwareApply::Finish()
{
    // Rewritten from scratch: keys the mapping no longer writes must go.
    m_mappingFile.Clear();
    m_mapping.WriteToFile(m_mappingFile, true, *m_store.Current()->general);
    std::vector<std::string> failed;
    // The second file is tried even when the first fails, so the result can name both.
    for (ParaFile* file : {&m_mappingFile, &m_parameterFile})
        if (!file->Write())
            failed.push_back(file->GetName());
    return failed;
}

void HardwareApply::Restore()
{
    GeneralSettings settings = *m_store.Current()->general;
    settings.Load(m_parameterFile, true);
    // Begin has already saved the new address and demo mode into the parameter file object, so
    // Load alone would bring them back; the remembered values replace them.
    settings.ControllerAdr = m_controllerAdrAtOpen;
    settings.DemoMode = m_demoModeAtOpen;
    m_mapping.Clear();
    if (m_validAtOpen) {
        m_mapping.ReadModules(m_mappingFile, settings);
        m_openModules();
        m_mapping.ReadMapping(m_mappingFile);
    } else {
        // The demo bit is added to what was set: 0 becomes 1 and 2 becomes 3.
        settings.DemoMode |= kDemoBit;
    }
    // The stand-in of a start without modules comes back with its signals.
    if (m_mapping.AddStandInWhenEmpty())
        m_mapping.ReadMapping(m_mappingFile);
    m_store.PublishGeneralSettings(settings);
    settings.Save(m_parameterFile, true);
    // Begin wrote nothing to disk: a file that cannot be written still holds the settings at opening.
    if (!m_parameterFile.Write())
        LogMessage(LogAlways | LogWarning, "%s not rewritten after the hardware choice was undone",
                   m_parameterFile.GetName().c_str());
    m_mapping.Publish();
    m_primaryChanged = false;
}

bool HardwareApply::Save(const HardwareChoice& choice, const std::function<bool()>& estopTest)
{
    const Stage stage = Begin(choice);
    if (stage == Stage::ModulesFailed)
        return false;
    // A missing test function counts as a failed test, so the change is undone.
    if (stage == Stage::NeedsTest && !(estopTest && estopTest())) {
        Restore();
        return false;
    }
    return Finish().empty();
}

bool HardwareApply::TypeChangeWarning() const
{
    if (!m_configValid || !m_validAtOpen)
        return false;
    // Warns only when exactly one side is kind 7: from 7 to 2 or from 2 to 7, but not from 2 to 3
    // or from 7 to 7.
    return (m_primaryKindAtOpen == kBreakoutKind) != (m_primaryKindNew == kBreakoutKind);
}
