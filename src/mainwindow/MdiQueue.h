#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

// MDI lines that arrived while one runs, sent one after the other in the
// order typed. Lines not yet sent die with an abort, stop, break or
// emergency stop, and each dequeued line passes the readiness check first:
// a queued line must not move a machine that has stopped meanwhile.
class MdiQueue {
public:
    // "G79" alone does nothing while #940 is 0.
    static bool IsDropped(const std::string& line, double var940);

    void Push(std::string line) { m_lines.push_back(std::move(line)); }
    bool IsEmpty() const { return m_lines.empty(); }
    std::size_t Size() const { return m_lines.size(); }
    void Clear() { m_lines.clear(); }

    // The next line when ready() allows it; a refusal empties the queue.
    std::optional<std::string> TakeNext(const std::function<bool()>& ready);

private:
    std::deque<std::string> m_lines;
};
