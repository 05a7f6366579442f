#pragma once

#include <functional>
#include <string>

class Parameters;

// The part count of the diagnostics page: the whole parts in #919, written to
// its field only when the text changes.
class PartCounter {
public:
    static constexpr int ResetRight = 13050000;

    explicit PartCounter(std::function<void(const std::string&)> show) : m_show(std::move(show)) {}

    void Show(const Parameters& state);
    // Sets #919 to 0 and shows it; false (nothing changed) without the right.
    bool Reset(Parameters& state, const std::function<bool(int)>& right);
    static std::string Text(double count);

private:
    std::function<void(const std::string&)> m_show;
    std::string m_shown;
    bool m_written = false;
};
