#pragma once

#include "io/LogicLine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class BackEndSignals;
class ParaFile;

// The user logic of "LogicArray.txt": lines run in order once per I/O poll;
// a net or output a line writes is seen by later lines of the same run.
// Read and edited on the GUI thread while the back-end is idle; executed by
// its worker. Nets are atomics in a table of fixed size, so conditions of a
// program may read them from another thread.
class LogicArray {
public:
    // Nets 0..kMaxNet exist; other net numbers are plain values.
    static constexpr int kMaxNet = 2047;

    LogicArray() = default;
    virtual ~LogicArray() = default;
    LogicArray(const LogicArray&) = delete;
    LogicArray& operator=(const LogicArray&) = delete;

    // Replaces the lines (nets keep their states) up to the first empty line.
    void ReadFromFile(ParaFile& file);
    void ReadFromText(const std::string& text);
    void WriteToFile(ParaFile& file) const;
    void Execute(BackEndSignals& io);

    bool GetNet(int n) const;
    void SetNet(int n, bool on);
    // Grows the table to hold net n; false (and no growth) outside 0..kMaxNet.
    bool ReserveNet(int n);
    // The net after n (1 for negative n), -1 beyond the table.
    int NextNetNumber(int n) const;
    bool IsEmpty() const { return m_lines.empty(); }
    const std::vector<LogicLine>& Lines() const { return m_lines; }
    int NetCount() const { return m_netCount; }

private:
    void AddTextLine(const std::string& line);

    std::vector<LogicLine> m_lines;
    std::array<std::atomic<uint8_t>, kMaxNet + 1> m_nets{};
    int m_netCount = 0; // nets the lines named so far: 0 .. the highest
};
