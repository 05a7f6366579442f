#pragma once

#include <cstdint>
#include <functional>
#include <string>

// How large a program written from a drawing may grow, and the report of how
// far the writing is. A drawing gives at most 100 times its own size (at
// least 1 MB, at most 1 GB): beyond that it is nothing a machine runs in a
// sensible time, such as a large pad filled with dispenser dots, and writing
// it would only fill the disk.
class ProgramBudget {
public:
    // Told how far the writing is (percent); false stops it.
    using Report = std::function<bool(int percent)>;

    explicit ProgramBudget(std::uint64_t drawingBytes, Report report = {});

    // The budget of the drawing at path (its size unknown: the floor).
    static ProgramBudget ForDrawing(const std::string& path, Report report);
    static std::uint64_t LimitFor(std::uint64_t drawingBytes);
    // After a piece of the work: the program's bytes so far and how many of
    // the total pieces are done. False once the program grew beyond the
    // limit or the report stopped the writing.
    bool Check(std::uint64_t written, std::uint64_t done, std::uint64_t total);
    bool TooLarge() const { return m_tooLarge; }
    bool Stopped() const { return m_stopped; }
    // Why the writing ended early; empty while it goes on.
    std::string Reason() const;
    // "59 bytes", "5.9 kB", "24.6 MB".
    static std::string SizeText(std::uint64_t bytes);

private:
    std::uint64_t m_drawingBytes;
    std::uint64_t m_limit;
    Report m_report;
    int m_percent = -1;
    bool m_tooLarge = false;
    bool m_stopped = false;
};
