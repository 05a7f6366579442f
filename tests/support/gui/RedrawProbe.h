#pragma once

#include <map>
#include <string>

class wxWindow;

// Counts what the toolkit redraws under a window while the probe lives. A
// write that changes what a control shows invalidates it (a new size lays
// out its parents), and the next paint draws it again; a tick that writes
// nothing new draws nothing. Take() lets the toolkit restyle, lay out and
// paint what is pending first, so the count is complete when it returns, and
// nothing queued before a Take is counted after it.
class RedrawProbe {
public:
    explicit RedrawProbe(wxWindow* top);
    ~RedrawProbe();
    RedrawProbe(const RedrawProbe&) = delete;
    RedrawProbe& operator=(const RedrawProbe&) = delete;

    // Draws since construction or the last Take, by the name of the nearest
    // wx window around the drawn widget; then starts counting afresh.
    std::map<std::string, int> Take();
    static int Total(const std::map<std::string, int>& draws);
    // "name x count, ..." for a failure message.
    static std::string Describe(const std::map<std::string, int>& draws);

private:
    // Events, then two frames of the toolkit's frame clock: pending style,
    // layout and paint are done when it returns.
    void Settle();
    void Record(void* widget);

    wxWindow* m_top;
    unsigned m_signal = 0;
    unsigned long m_hook = 0;
    int m_animations = 1;
    std::map<std::string, int> m_draws;
};
