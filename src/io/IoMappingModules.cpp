/*
 * Builds the module list, opens the modules through the driver and maps global pin numbers to
 * them. ReadModules makes generic entries from stored addresses; CheckModulesOpen connects each
 * one, asks for its kind and swaps in an object of the fitting class through SetModule. Base pins
 * follow list order, so after a change of the list they must be given out again by NumberPins or
 * CheckModulesOpen. Signals refer to module objects, which is why replacing or clearing modules
 * also detaches signals, and why the mapping has to be read again after a swap.
 */
#include "io/IoMapping.h"

#include "driver/CorvaneModule.h"
#include "driver/DoriVozevu.h"
#include "driver/DravelModule.h"
#include "driver/IoExtModule.h"
#include "driver/IoModuleBase.h"
#include "driver/Lumark2Module.h"
#include "driver/LumarkModule.h"
#include "driver/ModuleKind.h"
#include "driver/SepralModule.h"
#include "foundation/FormatString.h"
#include "foundation/LogMessage.h"
#include "io/PredefinedSignals.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <typeinfo>
#include <utility>

namespace {

constexpr int kLogModules = 19;

// A new object of the class of a module kind, or null when the kind has none.
std::shared_ptr<IoModule> MakeModuleOfKind(int kind)
{
    // Two kinds share LumarkModule, and the two handset kinds share DravelModule with variant 0 or
    // 1. IsOfKindClass builds its probe here, so the two stay in step.
    switch (kind) {
    case MODULE_MOTION_CONTROLLER:
        return std::make_shared<CorvaneModule>();
    case MODULE_BREAKOUT:
    case MODULE_HALVORN:
        return std::make_shared<LumarkModule>();
    case MODULE_HANDSET_1:
        return std::make_shared<DravelModule>(0);
    case MODULE_HANDSET_2:
        return std::make_shared<DravelModule>(1);
    case MODULE_BREAKOUT_2:
        return std::make_shared<Lumark2Module>();
    case MODULE_SMALL_CONTROLLER:
        return std::make_shared<SepralModule>();
    case MODULE_IO_EXTENSION:
        return std::make_shared<IoExtModule>();
    default:
        return nullptr;
    }
}

// Tells whether an existing object can stay for this kind. For handsets the variant decides, as
// both kinds share a class; for the rest the class must match exactly, so a derived one does not
// count.
bool IsOfKindClass(const IoModule& module, int kind)
{
    if (kind == MODULE_HANDSET_1 || kind == MODULE_HANDSET_2) {
        const auto* handset = dynamic_cast<const DravelModule*>(&module);
        return handset != nullptr && handset->GetVariant() == (kind == MODULE_HANDSET_1 ? 0 : 1);
    }
    const std::shared_ptr<IoModule> probe = MakeModuleOfKind(kind);
    if (probe == nullptr)
        return false;
    const IoModule& built = *probe;
    return typeid(built) == typeid(module);
}

} // namespace

// Aliases are read even when the file has no module list, and the present list then stays.
// Otherwise the old modules are closed first, and the new entries stay closed until
// CheckModulesOpen.
void IoMapping::ReadModules(ParaFile& file, const GeneralSettings& settings)
{
    m_names.ReadFromFile(file);
    int32_t count = 0;
    if (!Parameters::GetInt(file, "moduleNum", count))
        return;
    Clear();
    auto append = [this](const MacAddress& mac) {
        auto module = std::make_shared<IoModule>();
        module->m_mac = mac;
        module->m_driver = m_driver;
        m_modules.push_back(std::move(module));
        // Follows the position after the append: if the second of three addresses does not parse,
        // the first and third become #1 and #2.
        m_modules.back()->m_number = FormatString("#%d", static_cast<int>(m_modules.size()));
    };
    for (int i = 0; i < count; ++i) {
        std::string text;
        MacAddress mac;
        if (Parameters::GetIndexedString(file, "moduleAdr", i, text) && mac.Parse(text))
            append(mac);
    }
    // Serves a file that lists zero modules. A list whose addresses all fail to parse stays empty,
    // because count is not 0 then.
    MacAddress controller;
    if (count == 0 && controller.Parse(settings.ControllerAdr))
        append(controller);
    Publish();
}

bool IoMapping::FileHasModules(ParaFile& file)
{
    int32_t count = 0;
    return Parameters::GetInt(file, "moduleNum", count) && count > 0;
}

// Opens entries and gives out base pins in one pass, since the pin count depends on the class an
// entry ends up with. A repeated call keeps modules that are already open. The first entry sets
// the result, and a later one can still replace it with 0 or MODULE_FIRMWARE_TOO_OLD.
int IoMapping::CheckModulesOpen()
{
    int result = 0;
    bool changed = false;
    m_totalPins = 0;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        std::shared_ptr<IoModule> entry = m_modules[i];
        entry->m_driver = m_driver;
        // Stays true when opening fails: an object with pins keeps its share, so the global pins
        // of the modules behind it do not shift.
        bool numbered = true;
        if (entry->m_handle != 0) {
            if (i == 0)
                result = entry->CheckKind();
            LogMessage(kLogModules, "Module %08X already open", entry->m_handle);
            m_names.MarkUsed(entry->m_mac.Bytes());
        } else if (!entry->HasAddress()) {
            // The stand-in of a start without modules: no hardware to find.
            result = 0;
            LogMessage(kLogModules, "Module %d has no address, not opened", static_cast<int>(i));
        } else {
            // Handle 0 covers a missing driver too. It is tested first below, so a null m_driver
            // is not used.
            const uint32_t handle = m_driver != nullptr ? m_driver->SearchModule(entry->m_mac.Bytes()) : 0;
            if (handle == 0 || !m_driver->OpenModule(handle)) {
                result = 0;
                LogMessage(kLogModules, "Opening module %08X failed", handle);
            } else {
                entry->m_handle = handle;
                const int kind = entry->CheckKind();
                if (i == 0)
                    result = kind;
                std::shared_ptr<IoModule> keep = entry;
                if (kind == MODULE_FIRMWARE_TOO_OLD) {
                    result = MODULE_FIRMWARE_TOO_OLD;
                } else if (std::shared_ptr<IoModule> built = MakeModuleOfKind(kind)) {
                    // An object of the right class is kept, so signals on it survive a reopening.
                    // A new object takes over address and handle, and the address lets SetModule
                    // find the slot to replace.
                    if (!IsOfKindClass(*entry, kind)) {
                        built->m_mac = entry->m_mac;
                        built->m_handle = handle;
                        built->m_driver = m_driver;
                        keep = built;
                    }
                } else {
                    // The module was opened above, so it is closed and its handle zeroed;
                    // otherwise CloseModules would close it a second time. The entry stays listed
                    // but gets no pins.
                    m_driver->CloseModule(handle);
                    entry->m_handle = 0;
                    result = 0;
                    keep = nullptr;
                    numbered = false;
                }
                if (keep != nullptr) {
                    ModuleInfoRecord info;
                    m_driver->GetModuleInfo(handle, &info, sizeof(info));
                    keep->m_displayName = IoModule::MakeDisplayName(info);
                    keep->m_label = GetModuleLabel(info);
                    m_names.MarkUsed(keep->m_mac.Bytes());
                    if (keep != entry) {
                        entry->m_handle = 0; // the new object owns the connection now
                        SetModule(keep);
                        changed = true;
                    }
                    LogMessage(kLogModules, "Opened module %s ok, alias %s", keep->m_displayName.c_str(),
                               keep->m_label.c_str());
                }
            }
        }
        // Looked up again in the list, because SetModule may have put a new object there. Modules
        // with 40 and 16 pins get bases 0 and 40, and the total is 56.
        if (auto* base = dynamic_cast<IoModuleBase*>(m_modules[i].get()); base != nullptr && numbered) {
            base->m_basePin = m_totalPins;
            m_totalPins += base->PinCount();
        }
    }
    LogMessage(kLogModules, "CheckModulesOpen result=%d changed=%d", result, changed ? 1 : 0);
    if (changed) {
        // The file's records stay until the mapping is read again: a save
        // meanwhile (after a fall-back to demo mode) must not lose them.
        std::vector<BackupSignal> inputs = std::move(m_inputCopies);
        std::vector<BackupSignal> outputs = std::move(m_outputCopies);
        ClearSignals();
        m_inputCopies = std::move(inputs);
        m_outputCopies = std::move(outputs);
        // Until ReadMapping resets this, WriteToFile writes the kept records back even if they had
        // been applied, apart from numbers assigned anew.
        m_signalsNeedReading = true;
    }
    Publish();
    return result;
}

bool IoMapping::AddStandInWhenEmpty()
{
    if (!m_modules.empty())
        return false;
    // SetModule neither numbers pins nor publishes, hence the calls after it.
    SetModule(std::make_shared<CorvaneModule>());
    NumberPins();
    LogMessage(kLogModules, "No module listed: a motion controller without address stands in");
    Publish();
    return true;
}

void IoMapping::NumberPins()
{
    m_totalPins = 0;
    for (const auto& module : m_modules)
        if (auto* base = dynamic_cast<IoModuleBase*>(module.get())) {
            base->m_basePin = m_totalPins;
            m_totalPins += base->PinCount();
        }
}

// Objects and signals stay, so CheckModulesOpen can open the same list again. Closed entries are
// skipped, which makes a second call do nothing.
void IoMapping::CloseModules()
{
    for (const auto& module : m_modules) {
        if (module->m_handle == 0)
            continue;
        LogMessage(kLogModules, "Closing module %s", module->m_displayName.c_str());
        if (module->m_driver != nullptr)
            module->m_driver->CloseModule(module->m_handle);
        module->m_handle = 0;
        if (auto* base = dynamic_cast<IoModuleBase*>(module.get()))
            base->m_outputWord.store(0, std::memory_order_release);
    }
}

// False can mean that no driver is bound, that a module is still open, or that the driver's own
// attempt returned false.
bool IoMapping::ReopenLink()
{
    if (m_driver == nullptr)
        return false;
    for (const auto& module : m_modules)
        if (module->m_handle != 0)
            return false;
    LogMessage(kLogModules, "Opening the network adapters again");
    return m_driver->ReopenAdapters();
}

// Closing needs the handles in the list, and signals must let go of their modules before the
// objects are dropped, so the list is emptied after both.
void IoMapping::Clear()
{
    CloseModules();
    ClearSignals();
    m_modules.clear();
    m_totalPins = 0;
    Publish();
}

// An input stays in place but loses pin and module. An output gives up the slots on this module,
// and is fetched again after each removal because it may be gone by then.
void IoMapping::ForgetModule(const IoModule* module)
{
    // Signals must never lead to a module object that has left the list.
    for (int n = 0; n < kCount; ++n) {
        const InputSignal* in = GetInput(n);
        if (in != nullptr && in->m_module == module) {
            InputSignal* edit = MutableInput(n);
            edit->m_pin = IoPin();
            edit->m_module = nullptr;
        }
        const OutputSignal* out = GetOutput(n);
        if (out == nullptr)
            continue;
        for (int slot = OutputSignal::kMaxPins - 1; slot >= 0; --slot)
            if (out->m_modules[static_cast<size_t>(slot)] == module) {
                OutputSignal* edit = MutableOutput(n);
                edit->m_modules[static_cast<size_t>(slot)] = nullptr; // no release: the module goes
                RemoveOutputPin(n, edit->m_pins[static_cast<size_t>(slot)]);
                out = GetOutput(n);
                if (out == nullptr)
                    break;
            }
    }
}

void IoMapping::SetModule(std::shared_ptr<IoModule> module)
{
    if (module == nullptr)
        return;
    module->m_driver = m_driver;
    const int at = IndexOfModule(module->m_mac);
    size_t position = m_modules.size();
    if (at >= 0 && module->m_mac.IsValid()) {
        position = static_cast<size_t>(at);
        ForgetModule(m_modules[position].get());
        // Both objects may hold the same connection; the old one gives it up so that a single
        // owner remains.
        if (m_modules[position]->m_handle == module->m_handle)
            m_modules[position]->m_handle = 0;
        m_modules[position] = module;
    } else {
        m_modules.push_back(module);
    }
    module->m_number = FormatString("#%d", static_cast<int>(position + 1));
}

int IoMapping::IndexOfModule(const MacAddress& mac) const
{
    for (size_t i = 0; i < m_modules.size(); ++i)
        if (m_modules[i]->m_mac == mac)
            return static_cast<int>(i);
    return -1;
}

IoModule* IoMapping::NextModule(const IoModule* module) const
{
    // Comparing i + 1 avoids wrapping the unsigned size of an empty list. The last entry and an
    // unknown pointer both give null.
    for (size_t i = 0; i + 1 < m_modules.size(); ++i)
        if (m_modules[i].get() == module)
            return m_modules[i + 1].get();
    return nullptr;
}

IoModule* IoMapping::ModuleAt(int index) const
{
    return index >= 0 && index < ModuleCount() ? m_modules[static_cast<size_t>(index)].get() : nullptr;
}

// Base 40 with 16 pins covers 40 to 55. Closed modules are found too, so a caller that needs an
// open one checks the handle, as WriteToFile does.
IoModuleBase* IoMapping::FindModuleOfPin(int globalPin) const
{
    for (const auto& module : m_modules)
        if (auto* base = dynamic_cast<IoModuleBase*>(module.get()))
            if (globalPin >= base->GetBasePin() && globalPin < base->GetBasePin() + base->PinCount())
                return base;
    return nullptr;
}

DravelModule* IoMapping::GetDravelModule() const
{
    for (const auto& module : m_modules)
        if (auto* handset = dynamic_cast<DravelModule*>(module.get()))
            return handset;
    return nullptr;
}

// Pins must be numbered first, since each signal goes to the handset's base plus a fixed offset:
// with base 40, input 60 lands on pin 41 and output 60 on pin 53. True means a handset was found;
// the results of the single assignments are not looked at.
bool IoMapping::AssignDravelSignals()
{
    const DravelModule* handset = GetDravelModule();
    if (handset == nullptr)
        return false;
    const int base = handset->GetBasePin();
    const int variant = handset->GetVariant();
    struct Entry {
        int signal;
        int offset;
    };
    auto assign = [&](bool output, std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) {
            if (output)
                AssignOutputPin(e.signal, base + e.offset, PredefinedSignals::HandsetOutputName(e.signal, variant));
            else
                AssignInputPin(e.signal, base + e.offset, false,
                               PredefinedSignals::HandsetInputName(e.signal, variant));
        }
    };
    // Common to both variants. Together with the lists for variant 0, inputs 60 to 71 take offsets
    // 1 to 12 and outputs 60 to 73 take 13 to 26.
    assign(false, {{60, 1}, {65, 6}, {67, 8}, {70, 11}, {71, 12}});
    assign(true, {{60, 13}, {72, 25}, {73, 26}});
    if (variant == 0) {
        assign(false, {{61, 2}, {62, 3}, {63, 4}, {64, 5}, {66, 7}, {68, 9}, {69, 10}});
        assign(true, {{61, 14},
                      {62, 15},
                      {63, 16},
                      {64, 17},
                      {65, 18},
                      {66, 19},
                      {67, 20},
                      {68, 21},
                      {69, 22},
                      {70, 23},
                      {71, 24}});
    } else {
        assign(false,
               {{68, 9}, {69, 10}, {72, 30}, {73, 31}, {74, 32}, {75, 33}, {76, 34}, {77, 35}, {78, 36}, {79, 37}});
        assign(true, {{71, 24}, {74, 27}});
    }
    Publish();
    return true;
}

std::string IoMapping::GetAlias(const ModuleInfoRecord& info) const
{
    return m_names.GetName(info.mac);
}

// An empty alias is ignored, so an existing one cannot be removed this way.
void IoMapping::SetAlias(const ModuleInfoRecord& info, const std::string& alias)
{
    if (!alias.empty())
        m_names.SetName(info.mac, alias);
}

std::string IoMapping::GetModuleLabel(const ModuleInfoRecord& info) const
{
    const std::string alias = GetAlias(info);
    if (alias.empty())
        return IoModule::MakeDisplayName(info);
    return IoModule::GetModelName(info) + " " + alias;
}
