#pragma once

#include <functional>
#include <string>
#include <vector>

// The program's start as an ordered list of named steps. The application
// lays out the order; steps whose subsystem lives in another area are
// declared as open slots that the area fills with Provide. Areas may also add
// steps of their own next to a named one. Run goes through the list once: an
// open slot is logged as skipped, a step that returns false ends the start.
class StartupSequence {
public:
    // True: go on with the next step; false: the start ends here.
    using Action = std::function<bool()>;

    // Appends a step with its action; the name must not be taken yet.
    void Add(const std::string& name, Action action);
    // Appends an open slot for another area to fill.
    void AddSlot(const std::string& name);
    // Fills the slot or replaces the step of that name. False when no step
    // has that name.
    bool Provide(const std::string& name, Action action);
    // Inserts a new step right before or after the step `anchor`. False when
    // the anchor is unknown or the name is taken.
    bool InsertBefore(const std::string& anchor, const std::string& name, Action action);
    bool InsertAfter(const std::string& anchor, const std::string& name, Action action);

    bool Contains(const std::string& name) const;
    bool IsProvided(const std::string& name) const;
    std::vector<std::string> StepNames() const;
    // The slots nobody filled, in order.
    std::vector<std::string> OpenSlots() const;

    // Runs every step in order; false when a step ended the start. The name
    // of the step that ended it is kept in StoppedAt.
    bool Run();
    const std::string& StoppedAt() const { return m_stoppedAt; }

private:
    struct Step {
        std::string name;
        Action action; // empty: an open slot
    };
    int IndexOf(const std::string& name) const;
    bool InsertAt(int index, const std::string& name, Action action);

    std::vector<Step> m_steps;
    std::string m_stoppedAt;
};
