#include "parameters/SettingsStore.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsPin.h"

#include <atomic>

namespace {

// The machine states live as long as the process and hang their frames on
// these nodes, so the nodes outlive every store. Null until the coordinates
// side has registered its factory.
const AxisParameters& LiveNodes()
{
    static std::mutex lock;
    static AxisParameters* holder = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (holder == nullptr)
        holder = new AxisParameters;
    else
        holder->EnsureTransformNodes();
    return *holder;
}

} // namespace

SettingsStore::SettingsStore()
{
    SettingsSnapshot s;
    s.general = std::make_shared<const GeneralSettings>();
    // A new store starts with the node values of a new record.
    auto axes = std::make_shared<AxisParameters>();
    const AxisParameters& live = LiveNodes();
    if (TransformNodeSet* nodes = live.GetTransformNodes()) {
        if (const TransformNodeSet* fresh = axes->GetTransformNodes())
            nodes->Assign(*fresh);
        axes->ShareTransformNodes(live);
    }
    s.axes = std::move(axes);
    s.mapping = std::make_shared<const AxisMapping>();
    m_current.Publish(std::make_shared<const SettingsSnapshot>(std::move(s)));
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::Change(const Changer& change, bool alsoPinned)
{
    {
        std::lock_guard<std::mutex> lock(m_writeLock);
        auto next = std::make_shared<SettingsSnapshot>(*m_current.Get());
        change(*next);
        m_current.Publish(std::move(next));
    }
    SettingsPin* pin = alsoPinned ? SettingsPin::Current() : nullptr;
    if (pin != nullptr) {
        auto next = std::make_shared<SettingsSnapshot>(pin->Get());
        change(*next);
        pin->Replace(std::move(next));
    }
}

std::shared_ptr<AxisParameters> SettingsStore::SharingNodes(const AxisParameters& params) const
{
    auto record = std::make_shared<AxisParameters>();
    record->CopyValuesFrom(params);
    const std::shared_ptr<const SettingsSnapshot> now = m_current.Get();
    if (now->axes->GetTransformNodes() != nullptr)
        record->ShareTransformNodes(*now->axes);
    return record;
}

bool SettingsStore::ApplyGeneralSettings(const GeneralSettings& settings, ParaFile& file)
{
    return Apply(&settings, nullptr, nullptr, file);
}

bool SettingsStore::ApplyAxisParameters(const AxisParameters& params, ParaFile& file)
{
    return Apply(nullptr, &params, nullptr, file);
}

bool SettingsStore::ApplyAxisMapping(const AxisMapping& mapping, ParaFile& file)
{
    return Apply(nullptr, nullptr, &mapping, file);
}

bool SettingsStore::ApplySettings(const GeneralSettings& settings, const AxisParameters& params, ParaFile& file)
{
    return Apply(&settings, &params, nullptr, file);
}

bool SettingsStore::Apply(const GeneralSettings* settings, const AxisParameters* params, const AxisMapping* mapping,
                          ParaFile& file)
{
    // One writer from validation to publication, so the file and the
    // published records cannot end up from two different applies.
    std::lock_guard<std::mutex> lock(m_writeLock);
    auto next = std::make_shared<SettingsSnapshot>(*m_current.Get());
    std::shared_ptr<GeneralSettings> general;
    if (settings != nullptr) {
        general = std::make_shared<GeneralSettings>(*settings);
        general->Validate();
        next->general = general;
    }
    std::shared_ptr<AxisParameters> axes;
    if (params != nullptr) {
        // The work offsets belong to the running machine (G10, G92): they are
        // saved where they change, not here.
        axes = SharingNodes(*params);
        axes->Validate(next->general->MachineType);
        next->axes = axes;
    }
    // The mapping's display and jog channels come from the axis flags and
    // the machine kind: they follow whichever of the three changed.
    AxisMapping assigned = mapping != nullptr ? *mapping : *next->mapping;
    assigned.Reassign(next->general->MachineType, *next->axes);
    next->mapping = std::make_shared<const AxisMapping>(assigned);
    bool written;
    {
        std::lock_guard<std::mutex> fileLock(file.Guard());
        if (general)
            general->Save(file, true);
        if (axes)
            axes->Save(file);
        if (mapping != nullptr)
            next->mapping->WriteToFile(file);
        written = file.Write();
    }
    m_current.Publish(std::move(next));
    if (settings != nullptr)
        RegisterGlobalFolders();
    return written;
}

void SettingsStore::Load(ParaFile& file, bool withControllerAdr)
{
    // In the order of their dependencies: the machine kind places the free
    // axis names and bounds the feeds, the axis flags give the shown and
    // jogged channels, and the offsets are read for the channels in use.
    GeneralSettings general;
    general.Load(file, withControllerAdr);
    PublishGeneralSettings(general);
    AxisParameters axes;
    axes.Load(file);
    AxisMapping mapping;
    mapping.ReadFromFile(file);
    mapping.Reassign(general.MachineType, axes);
    PublishAxisMapping(mapping);
    axes.LoadOffsets(file, mapping);
    axes.Validate(general.MachineType);
    PublishAxisParameters(axes);
}

void SettingsStore::PublishGeneralSettings(const GeneralSettings& settings)
{
    auto record = std::make_shared<const GeneralSettings>(settings);
    Change([&](SettingsSnapshot& s) { s.general = record; }, false);
    RegisterGlobalFolders();
}

void SettingsStore::PublishAxisParameters(const AxisParameters& params)
{
    // A record just loaded carries the stored node values: they become the live ones.
    const std::shared_ptr<const AxisParameters> now = Current()->axes;
    if (TransformNodeSet* live = now->GetTransformNodes())
        if (const TransformNodeSet* loaded = params.GetTransformNodes(); loaded != nullptr && loaded != live)
            live->Assign(*loaded);
    const std::shared_ptr<const AxisParameters> record = SharingNodes(params);
    Change([&](SettingsSnapshot& s) { s.axes = record; }, false);
}

void SettingsStore::PublishAxisMapping(const AxisMapping& mapping)
{
    auto record = std::make_shared<const AxisMapping>(mapping);
    Change([&](SettingsSnapshot& s) { s.mapping = record; }, false);
}

void SettingsStore::PublishSettings(const GeneralSettings& settings, const AxisParameters& params,
                                    const AxisMapping& mapping)
{
    auto general = std::make_shared<const GeneralSettings>(settings);
    const std::shared_ptr<const AxisParameters> axes = SharingNodes(params);
    auto assignment = std::make_shared<const AxisMapping>(mapping);
    Change(
        [&](SettingsSnapshot& s) {
            s.general = general;
            s.axes = axes;
            s.mapping = assignment;
        },
        false);
    RegisterGlobalFolders();
}

void SettingsStore::EditGeneralSettings(const std::function<void(GeneralSettings&)>& change)
{
    Change(
        [&](SettingsSnapshot& s) {
            auto record = std::make_shared<GeneralSettings>(*s.general);
            change(*record);
            s.general = std::move(record);
        },
        true);
}

void SettingsStore::EditAxisParameters(const std::function<void(AxisParameters&)>& change)
{
    Change(
        [&](SettingsSnapshot& s) {
            auto record = std::make_shared<AxisParameters>();
            record->CopyValuesFrom(*s.axes);
            change(*record);
            if (s.axes->GetTransformNodes() != nullptr)
                record->ShareTransformNodes(*s.axes);
            s.axes = std::move(record);
        },
        true);
}

void SettingsStore::EditAxisMapping(const std::function<void(AxisMapping&)>& change)
{
    Change(
        [&](SettingsSnapshot& s) {
            auto record = std::make_shared<AxisMapping>(*s.mapping);
            change(*record);
            s.mapping = std::move(record);
        },
        true);
}

void SettingsStore::EnsureTransformNodes()
{
    // Asked before every use of a node: once the settings in force are known
    // to hold them, no lock is taken until other settings are published.
    const uint64_t version = m_current.Version();
    if (m_nodesSeen.load(std::memory_order_acquire) == version)
        return;
    if (Current()->axes->GetTransformNodes() != nullptr) {
        m_nodesSeen.store(version, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(m_writeLock);
    const std::shared_ptr<const SettingsSnapshot> now = m_current.Get();
    if (now->axes->GetTransformNodes() != nullptr)
        return;
    const AxisParameters& live = LiveNodes();
    if (live.GetTransformNodes() == nullptr)
        return;
    auto record = std::make_shared<AxisParameters>();
    record->CopyValuesFrom(*now->axes);
    record->ShareTransformNodes(live);
    auto next = std::make_shared<SettingsSnapshot>(*now);
    next->axes = record;
    m_current.Publish(std::move(next));
    // A job pinned before the nodes existed goes on with them too.
    if (SettingsPin* pin = SettingsPin::Current(); pin != nullptr && pin->Get().axes->GetTransformNodes() == nullptr) {
        auto pinned = std::make_shared<AxisParameters>();
        pinned->CopyValuesFrom(*pin->Get().axes);
        pinned->ShareTransformNodes(*record);
        auto mine = std::make_shared<SettingsSnapshot>(pin->Get());
        mine->axes = std::move(pinned);
        pin->Replace(std::move(mine));
    }
}

namespace {

std::atomic<SettingsStore*> g_store{nullptr};

} // namespace

SettingsStore& TheSettingsStore()
{
    if (SettingsStore* store = g_store.load(std::memory_order_acquire))
        return *store;
    static SettingsStore& fallback = *new SettingsStore; // outlives workers stopped during exit
    return fallback;
}

void UseSettingsStore(SettingsStore* store)
{
    g_store.store(store, std::memory_order_release);
}

std::shared_ptr<const GeneralSettings> TheGeneralSettings()
{
    if (const SettingsPin* pin = SettingsPin::Current())
        return pin->Get().general;
    return TheSettingsStore().Current()->general;
}

std::shared_ptr<const AxisParameters> TheAxisParameters()
{
    if (const SettingsPin* pin = SettingsPin::Current())
        return pin->Get().axes;
    return TheSettingsStore().Current()->axes;
}

std::shared_ptr<const AxisMapping> TheAxisMapping()
{
    if (const SettingsPin* pin = SettingsPin::Current())
        return pin->Get().mapping;
    return TheSettingsStore().Current()->mapping;
}
