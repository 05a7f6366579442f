/*
 * Keeps named steps in one vector whose order is the running order. New steps go in through
 * InsertAt, which refuses empty and taken names, so a name identifies one step and is enough to
 * fill it, replace it or anchor another to it. Run walks the vector, passes over steps without an
 * action and stops at the first one that returns false.
 */
#include "app/StartupSequence.h"

#include "foundation/LogMessage.h"

#include <stdexcept>
#include <utility>

int StartupSequence::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool StartupSequence::InsertAt(int index, const std::string& name, Action action)
{
    if (name.empty() || Contains(name))
        return false;
    // The index must lie between 0 and the size; the callers pass the size, a found position or
    // the one after it.
    m_steps.insert(m_steps.begin() + index, Step{name, std::move(action)});
    return true;
}

void StartupSequence::Add(const std::string& name, Action action)
{
    // Two steps of one name are a wiring mistake, not something to run past.
    if (!InsertAt(static_cast<int>(m_steps.size()), name, std::move(action)))
        throw std::logic_error("start-up step added twice or unnamed: " + name);
}

void StartupSequence::AddSlot(const std::string& name)
{
    Add(name, Action());
}

bool StartupSequence::Provide(const std::string& name, Action action)
{
    int i = IndexOf(name);
    if (i < 0)
        return false;
    // Replaces an earlier action as well; an empty one turns the step back into an open slot.
    m_steps[static_cast<size_t>(i)].action = std::move(action);
    return true;
}

bool StartupSequence::InsertBefore(const std::string& anchor, const std::string& name, Action action)
{
    int i = IndexOf(anchor);
    // Inserting at the anchor's own index pushes the anchor back: in A, B with anchor B the new
    // step takes index 1 and B moves to 2.
    return i >= 0 && InsertAt(i, name, std::move(action));
}

bool StartupSequence::InsertAfter(const std::string& anchor, const std::string& name, Action action)
{
    int i = IndexOf(anchor);
    return i >= 0 && InsertAt(i + 1, name, std::move(action));
}

bool StartupSequence::Contains(const std::string& name) const
{
    return IndexOf(name) >= 0;
}

bool StartupSequence::IsProvided(const std::string& name) const
{
    int i = IndexOf(name);
    return i >= 0 && static_cast<bool>(m_steps[static_cast<size_t>(i)].action);
}

std::vector<std::string> StartupSequence::StepNames() const
{
    std::vector<std::string> names;
    for (const Step& s : m_steps)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> StartupSequence::OpenSlots() const
{
    std::vector<std::string> names;
    for (const Step& s : m_steps)
        if (!s.action)
            names.push_back(s.name);
    return names;
}

bool StartupSequence::Run()
{
    // Forgets the result of an earlier run, so that the name is empty after a start that went
    // through.
    m_stoppedAt.clear();
    // Index-based: a step may add later steps while the start runs.
    for (size_t i = 0; i < m_steps.size(); ++i) {
        // A copy, not a reference: a step that adds others may make the vector reallocate, which
        // would destroy the action while it is running.
        const Step step = m_steps[i];
        if (!step.action) {
            LogMessage(LogAlways | LogMessageLevel, "start-up step skipped, not provided: %s", step.name.c_str());
            continue;
        }
        LogMessage(LogUserActions | LogDebug, "start-up step: %s", step.name.c_str());
        if (!step.action()) {
            m_stoppedAt = step.name;
            LogMessage(LogAlways | LogMessageLevel, "start ended at step: %s", step.name.c_str());
            return false;
        }
    }
    return true;
}
