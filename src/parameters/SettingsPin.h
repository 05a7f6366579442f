#pragma once

#include <memory>

#include "parameters/SettingsSnapshot.h"

class SettingsStore;

// Holds the settings a worker read when its job began. A worker (an
// interpreter run, a simulation run, a jog, an MDI line) creates one on its
// thread before it reads any setting and keeps it to the end of the job:
// while it lives, TheGeneralSettings(), TheAxisParameters() and
// TheAxisMapping() on that thread answer from it, so a change applied by
// another thread meanwhile takes effect with the next job and a job never
// sees half of one. A pin made while another is held on the thread keeps the
// outer one's snapshot.
class SettingsPin {
public:
    explicit SettingsPin(const SettingsStore& store);
    ~SettingsPin();
    SettingsPin(const SettingsPin&) = delete;
    SettingsPin& operator=(const SettingsPin&) = delete;

    // The pin of the calling thread, or null. Inline: settings are read per word.
    static SettingsPin* Current() { return s_current; }

    const SettingsSnapshot& Get() const { return *m_snapshot; }
    // For a helper thread of the job, whose own pin must see the same settings.
    std::shared_ptr<const SettingsSnapshot> Shared() const { return m_snapshot; }
    // The worker's own change (a G10 offset, say) seen by the rest of its job.
    void Replace(std::shared_ptr<const SettingsSnapshot> snapshot) { m_snapshot = std::move(snapshot); }

private:
    static constinit inline thread_local SettingsPin* s_current = nullptr;

    std::shared_ptr<const SettingsSnapshot> m_snapshot;
    SettingsPin* m_outer;
};

// read(*setting), where setting is the thread's pinned record (member of its
// snapshot) or, without a pin, current(): without a copy of the shared
// pointer where the pin holds the record alive, for settings read per word
// and per move. read must not change a setting.
template <class T, class Read>
auto ReadSetting(std::shared_ptr<const T> SettingsSnapshot::*member, std::shared_ptr<const T> (*current)(), Read&& read)
{
    if (const SettingsPin* pin = SettingsPin::Current())
        return read(*(pin->Get().*member));
    return read(*current());
}
