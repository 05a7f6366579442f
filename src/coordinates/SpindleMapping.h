#pragma once

#include "coordinates/SpindlePoint.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ParaFile;

// Lead-screw pitch and backlash compensation of one axis slot: a measured
// table of points resampled by a natural cubic spline into two dense lookup
// tables (one per direction of approach) of TableSize entries over the stroke,
// converting nominal drive positions to actual ones and back in O(1) and
// O(log n) without allocation.
class SpindleMapping {
public:
    static constexpr int NumAxes = 9;
    static constexpr int TableSize = 1001;
    // Largest number of points a table may hold when read from a file.
    static constexpr int MaxPoints = 1000;

    enum ErrorCode : int32_t {
        NoError = 0,
        NotMonotonic = 1,
        DeviationTooHigh = 2,
        SlopeOutOfRange = 3,
        RangeMismatch = 4,
        BacklashOutOfRange = 5,
    };

    SpindleMapping();
    virtual ~SpindleMapping() = default;

    // Empties the table; the lookup tables keep their contents but are no
    // longer valid.
    void Clear();
    // Inserts p after every point whose nominal is <= p's; returns its index.
    int AddPoint(const SpindlePoint& p);
    void RemovePoint(int i);
    void GetPoint(int i, SpindlePoint& out) const;
    void SetPoint(int i, const SpindlePoint& p);
    int GetNumPoints() const { return m_count; }
    int GetPointCode(int i) const;

    // Checks the points against the stroke [min, max] (deviation, backlash,
    // order, slope and range rules); records per-point and last error codes.
    bool CheckPoints(double min, double max);
    // Checks, then builds both lookup tables; stores and returns valid.
    bool BuildTables(double min, double max);
    bool IsValid() const { return m_valid.load(std::memory_order_acquire); }

    // Actual position of a nominal one, from the forward or backward table.
    double DriveToDisplay(double nominal, bool forward) const;
    // Nominal position that yields an actual one.
    double DisplayToDrive(double actual, bool forward) const;

    int GetErrorCode() const { return m_errorCode; }
    double GetErrorPos() const { return m_errorPos; }
    double GetMinPos() const { return m_minPos; }
    double GetMaxPos() const { return m_maxPos; }
    double GetMinDeviation() const { return m_minDeviation; }
    double GetMaxDeviation() const { return m_maxDeviation; }
    double GetMaxBacklash() const { return m_maxBacklash; }

    void EnableMapping(bool on) { m_mappingEnabled = on; }
    bool IsMappingEnabled() const { return m_mappingEnabled; }
    void EnableBacklash(bool on) { m_backlashEnabled = on; }
    bool IsBacklashEnabled() const { return m_backlashEnabled; }

    // The slot's keys; Write changes only the in-memory file.
    void Write(int axis, ParaFile& file) const;
    void Read(int axis, ParaFile& file);

    void UpdateDeviationRange(double d);

    // The key of slot `axis` for a template spelled for slot 0 ("Axis0NumPoints").
    static std::string MakeAxisKey(const char* templ, int axis);

    // The nine process-wide tables, one per axis slot 0..8. The statics below
    // count only the slots the global axis mapping has in use.
    static SpindleMapping& Get(int axis);

    static bool AnyMappingEnabled();
    static bool AnyBacklashEnabled();
    static double GetBacklash(int axis);
    // In a whole table file first removes every pitch-table key (other keys of
    // the file, such as the surface map, stay), then writes the nine slots.
    static void WriteAll(ParaFile& file);
    static void ReadAll(ParaFile& file);

private:
    // The spline through the points at the table's even steps, its deviation
    // range noted; false (NotMonotonic) when no spline fits.
    bool SampleTable(const std::vector<double>& values, std::array<double, TableSize>& table);
    void Fail(int i, int code);
    void Invalidate() { m_valid.store(false, std::memory_order_release); }

    bool m_mappingEnabled = false;
    bool m_backlashEnabled = false;
    std::atomic<bool> m_valid{false};
    int32_t m_count = 0;
    double m_minPos = 0.0;
    double m_maxPos = 1.0;
    double m_minDeviation = 0.0;
    double m_maxDeviation = 0.0;
    double m_maxBacklash = 0.0;
    double m_step = 0.001;
    std::vector<double> m_nominal;
    std::vector<double> m_forward;
    std::vector<double> m_backward;
    std::vector<int32_t> m_pointCodes;
    std::array<double, TableSize> m_forwardTable{};
    std::array<double, TableSize> m_backwardTable{};
    int32_t m_errorCode = 0;
    double m_errorPos = 0.0;
};
