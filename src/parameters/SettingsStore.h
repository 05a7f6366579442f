#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/Published.h"
#include "parameters/SettingsSnapshot.h"

class AxisMapping;
class AxisParameters;
class GeneralSettings;
class ParaFile;

// The settings that worker threads read: general settings, axis parameters
// and axis mapping, published together as one immutable snapshot. A reader
// only copies the snapshot's pointer under a short lock and never waits for a
// writer's work; a writer builds new records and publishes them in one step,
// so nobody sees a record half changed.
//
// A dialog edits a copy of a record and applies it with one Apply call, which
// validates it, saves it through the parameter file (written atomically) and
// then publishes it. Workers pin the snapshot at the start of a job (see
// SettingsPin) and keep it to the job's end.
//
// The transformation nodes held by the axis parameters are the machine's live
// frame chain, not a setting: every record of every store shares the one node
// set of the process, and applying a record leaves it as it is (an editor
// copies a record with CopyValuesFrom, which leaves the nodes out).
class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::shared_ptr<const SettingsSnapshot> Current() const { return m_current.Get(); }

    // Validate, save into `file` and write it, then publish. False when the
    // file could not be written (the record is published all the same: it is
    // the one the operator chose).
    [[nodiscard]] bool ApplyGeneralSettings(const GeneralSettings& settings, ParaFile& file);
    [[nodiscard]] bool ApplyAxisParameters(const AxisParameters& params, ParaFile& file);
    [[nodiscard]] bool ApplyAxisMapping(const AxisMapping& mapping, ParaFile& file);
    // Both records in one step: no job can start with one changed and the
    // other not.
    [[nodiscard]] bool ApplySettings(const GeneralSettings& settings, const AxisParameters& params, ParaFile& file);

    // Publish as given, without validating or saving: records just loaded
    // from their files, and test set-ups. The node values of a published
    // axis record become the live ones, so not while a job runs.
    void PublishGeneralSettings(const GeneralSettings& settings);
    void PublishAxisParameters(const AxisParameters& params);
    void PublishAxisMapping(const AxisMapping& mapping);
    // All three records in one step, as given (the caller validated and
    // wrote them): a reader sees the old set or the new one, never a mix.
    void PublishSettings(const GeneralSettings& settings, const AxisParameters& params, const AxisMapping& mapping);

    // Reads the three records from the parameter table and publishes them.
    void Load(ParaFile& file, bool withControllerAdr);

    // Copy the current record, change the copy, publish it. On a thread that
    // holds a pin, the change is applied to the pinned record as well, so the
    // job goes on with its own snapshot plus its own change (work offsets set
    // by G10 or G92).
    void EditGeneralSettings(const std::function<void(GeneralSettings&)>& change);
    void EditAxisParameters(const std::function<void(AxisParameters&)>& change);
    void EditAxisMapping(const std::function<void(AxisMapping&)>& change);

    // Gives the axis parameters their transformation nodes once the
    // coordinates side has registered its factory.
    void EnsureTransformNodes();

private:
    using Changer = std::function<void(SettingsSnapshot&)>;
    [[nodiscard]] bool Apply(const GeneralSettings* settings, const AxisParameters* params, const AxisMapping* mapping,
                             ParaFile& file);
    void Change(const Changer& change, bool alsoPinned);
    std::shared_ptr<AxisParameters> SharingNodes(const AxisParameters& params) const;

    std::mutex m_writeLock; // one writer at a time
    Published<SettingsSnapshot> m_current;
    // The publication of m_current last seen to hold the transformation nodes.
    std::atomic<uint64_t> m_nodesSeen{UINT64_MAX};
};

// The store the core reads its settings from: the one of the application
// context that lives now, or a default store in a program without one.
SettingsStore& TheSettingsStore();
// Set by the application context for its lifetime (null: the default store).
// Not while a worker runs.
void UseSettingsStore(SettingsStore* store);
