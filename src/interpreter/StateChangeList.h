#pragma once

class MachineState;
class StateChange;

// Records in program order. The list gives its records back to the pool when
// it is cleared or executed.
class StateChangeList {
public:
    StateChangeList() = default;
    // Only an empty list can be copied (trace-buffer entries are built that
    // way); copying a filled one would let two lists give the same records
    // back, so the copy starts empty instead.
    StateChangeList(const StateChangeList& other);
    StateChangeList& operator=(const StateChangeList&) = delete;
    virtual ~StateChangeList();

    // Appends a taken record that is in no list.
    void Add(StateChange* node);
    void Clear();
    // Executes and disposes every record; true when one of them was a 'G'.
    bool ExecuteAll(MachineState& target);
    // Appends the other list's records and empties it.
    void Transfer(StateChangeList& other);

    bool IsEmpty() const { return m_head == nullptr; }
    StateChange* GetHead() const { return m_head; }
    StateChange* GetTail() const { return m_tail; }

private:
    StateChange* m_head = nullptr;
    StateChange* m_tail = nullptr;
};
