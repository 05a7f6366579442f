/*
 * Keeps the correction points of each axis slot and converts between drive and displayed
 * positions. Points live in parallel lists sorted by nominal. BuildTables checks them, samples a
 * spline through them at equal steps over the stroke and only then marks the tables valid;
 * DriveToDisplay and DisplayToDrive interpolate in those samples and return their input unchanged
 * while the tables are not valid. Changing or reading points invalidates the tables, so
 * BuildTables has to run again afterwards. The static methods handle the shared set of slots and
 * its storage in a parameter file.
 */
#include "coordinates/SpindleMapping.h"

#include "coordinates/CubicSpline.h"
#include "foundation/LogMessage.h"
#include "parameters/AxisMapping.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// Templates: MakeAxisKey replaces the 0 at index 4 by the slot number.
constexpr const char* KeyEnableMapping = "Axis0EnableMapping";
constexpr const char* KeyEnableBacklash = "Axis0EnableBacklash";
constexpr const char* KeyNumPoints = "Axis0NumPoints";
constexpr const char* KeyDrivePos = "Axis0DrivePos";
constexpr const char* KeyDispPosForw = "Axis0DispPosForw";
constexpr const char* KeyDispPosBack = "Axis0DispPosBack";

bool IsAxisActive(int axis)
{
    return TheAxisMapping()->IsAxisActive(axis);
}

bool AllDigits(std::string_view s)
{
    // Empty text is refused, so a key that ends right after the underscore is no pitch key.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True for the keys of the pitch tables: "Axis<d>" followed by one of the
// plain names, or one of the per-point names with "_<index>".
bool IsPitchKey(std::string_view key)
{
    // The length test comes first because it makes reading key[4] valid. "Axis2DrivePos_15" passes
    // all the tests below, "Axis2DrivePos" does not.
    if (key.size() < 6 || key.substr(0, 4) != "Axis" || key[4] < '0' || key[4] > '9')
        return false;
    const std::string_view rest = key.substr(5);
    if (rest == "EnableMapping" || rest == "EnableBacklash" || rest == "NumPoints")
        return true;
    for (std::string_view name :
         {std::string_view("DrivePos_"), std::string_view("DispPosForw_"), std::string_view("DispPosBack_")}) {
        if (rest.substr(0, name.size()) == name && AllDigits(rest.substr(name.size())))
            return true;
    }
    return false;
}

} // namespace

SpindleMapping::SpindleMapping()
{
    Clear();
}

void SpindleMapping::Clear()
{
    m_mappingEnabled = false;
    m_backlashEnabled = false;
    Invalidate();
    m_count = 0;
    m_minPos = 0.0;
    m_maxPos = 1.0;
    m_minDeviation = m_maxDeviation = 0.0;
    m_maxBacklash = 0.0;
    m_step = 0.001;
    m_nominal.clear();
    m_forward.clear();
    m_backward.clear();
    m_pointCodes.clear();
    m_errorCode = 0;
    m_errorPos = 0.0;
}

int SpindleMapping::AddPoint(const SpindlePoint& p)
{
    // An equal nominal goes behind the existing one. Such duplicates are accepted here and
    // reported as not monotonic by CheckPoints.
    const auto it = std::upper_bound(m_nominal.begin(), m_nominal.end(), p.nominal);
    // The index is taken before the insert, which invalidates the iterator, and places the other
    // values at the same spot in their lists.
    const auto index = it - m_nominal.begin();
    m_nominal.insert(it, p.nominal);
    m_forward.insert(m_forward.begin() + index, p.forward);
    m_backward.insert(m_backward.begin() + index, p.backward);
    m_pointCodes.insert(m_pointCodes.begin() + index, 0);
    ++m_count;
    Invalidate();
    return static_cast<int>(index);
}

void SpindleMapping::RemovePoint(int i)
{
    if (i < 0 || i >= m_count)
        return;
    m_nominal.erase(m_nominal.begin() + i);
    m_forward.erase(m_forward.begin() + i);
    m_backward.erase(m_backward.begin() + i);
    m_pointCodes.erase(m_pointCodes.begin() + i);
    --m_count;
    Invalidate();
}

void SpindleMapping::GetPoint(int i, SpindlePoint& out) const
{
    // An index outside the table leaves the caller's point untouched.
    if (i < 0 || i >= m_count)
        return;
    out = SpindlePoint(m_nominal[i], m_forward[i], m_backward[i]);
}

void SpindleMapping::SetPoint(int i, const SpindlePoint& p)
{
    if (i < 0 || i >= m_count)
        return;
    // The point keeps its place, so a nominal that would change the order has to go through
    // RemovePoint and AddPoint instead.
    m_nominal[i] = p.nominal;
    m_forward[i] = p.forward;
    m_backward[i] = p.backward;
    Invalidate();
}

int SpindleMapping::GetPointCode(int i) const
{
    return i >= 0 && i < m_count ? m_pointCodes[i] : 0;
}

// A later failure overwrites an earlier one, so the error code and position describe the last
// problem found, not the first.
void SpindleMapping::Fail(int i, int code)
{
    m_pointCodes[i] = code;
    m_errorCode = code;
    m_errorPos = m_nominal[i];
}

bool SpindleMapping::CheckPoints(double min, double max)
{
    // Set in advance so that the early return below reports a range error.
    m_errorCode = RangeMismatch;
    if (m_count < 2 || min > max || !std::isfinite(min) || !std::isfinite(max))
        return false;
    m_errorCode = NoError;
    m_errorPos = 0.0;

    // One percent of the stroke: 5 for a stroke from 0 to 500. It limits both the deviation from
    // nominal and the backlash.
    const double tol = 0.01 * (max - min);
    int failures = 0;
    auto fail = [&](int i, int code) {
        Fail(i, code);
        ++failures;
    };

    for (int i = 0; i < m_count; ++i) {
        const double n = m_nominal[i], f = m_forward[i], b = m_backward[i];
        // A value that is no finite number would slip through every comparison.
        if (!std::isfinite(n) || !std::isfinite(f) || (m_backlashEnabled && !std::isfinite(b))) {
            fail(i, DeviationTooHigh);
            continue;
        }
        if (std::fabs(f - n) > tol || (m_backlashEnabled && std::fabs(b - n) > tol))
            fail(i, DeviationTooHigh);
        if (m_backlashEnabled) {
            const double d = b - f;
            if (d < 0 || d > tol)
                fail(i, BacklashOutOfRange);
        }
        // From the second point on, each is also compared with its predecessor.
        if (i >= 1) {
            const double dn = n - m_nominal[i - 1];
            const double df = f - m_forward[i - 1];
            const double db = b - m_backward[i - 1];
            // Level or falling values end the checks of this point; this also keeps a zero dn out
            // of the divisions below.
            if (dn <= 0 || df <= 0 || (m_backlashEnabled && db <= 0)) {
                fail(i, NotMonotonic);
                continue;
            }
            const double sf = df / dn;
            // The displayed position may run at most 5 % faster or slower than the drive: over 100
            // of nominal travel, 104 of display passes and 106 fails.
            bool slopeBad = sf < 0.95 || sf > 1.05;
            if (m_backlashEnabled) {
                const double sb = db / dn;
                slopeBad = slopeBad || sb < 0.95 || sb > 1.05;
            }
            if (slopeBad)
                fail(i, SlopeOutOfRange);
        }
    }

    // The outer points may miss the stroke ends by a tenth of the stroke: for 0 to 500 the first
    // nominal has to lie within -50 to 50. The spline's continuation fills the gap.
    const double tol10 = 10 * tol;
    if (std::fabs(m_nominal[0] - min) > tol10)
        fail(0, RangeMismatch);
    if (std::fabs(m_nominal[m_count - 1] - max) > tol10)
        fail(m_count - 1, RangeMismatch);
    return failures == 0;
}

bool SpindleMapping::BuildTables(double min, double max)
{
    // Invalidated before anything is rewritten, so a failure on the way leaves the mapping off
    // instead of half built.
    Invalidate();
    bool valid = CheckPoints(min, max);
    if (!valid)
        return false;

    // Range and step have to be set, and the extremes reset, before SampleTable, which uses the
    // first two and widens the last.
    m_minPos = min;
    m_maxPos = max;
    m_minDeviation = m_maxDeviation = m_maxBacklash = 0.0;
    // The samples enclose one interval fewer than their number, so the last one falls on max; 11
    // samples over 0 to 100 would lie 10 apart.
    m_step = (max - min) / (TableSize - 1);

    if (!SampleTable(m_forward, m_forwardTable))
        return false;
    // Rising points do not guarantee a rising spline. DisplayToDrive searches this table by
    // bisection and divides by the difference of neighbours, so the samples must neither fall nor
    // stay level.
    for (int i = 1; i < TableSize; ++i) {
        if (m_forwardTable[i - 1] >= m_forwardTable[i]) {
            m_errorCode = NotMonotonic;
            m_errorPos = i * m_step + min;
            valid = false;
        }
    }

    if (m_backlashEnabled) {
        if (!SampleTable(m_backward, m_backwardTable))
            return false;
        // The spline can cross between points that are fine themselves, so the backlash is checked
        // again at every sample while its maximum is collected.
        for (int j = 0; j < TableSize; ++j) {
            const double d = m_backwardTable[j] - m_forwardTable[j];
            if (d > m_maxBacklash)
                m_maxBacklash = d;
            if (d < 0) {
                m_errorCode = BacklashOutOfRange;
                m_errorPos = j * m_step + min;
                valid = false;
            }
        }
    } else {
        // Filled even without backlash, so the conversions can pick a table by direction alone.
        m_backwardTable = m_forwardTable;
    }

    // The release order makes the table contents visible to a thread that sees the flag through an
    // acquire load, so the store has to stay behind all table writes.
    m_valid.store(valid, std::memory_order_release);
    return valid;
}

bool SpindleMapping::SampleTable(const std::vector<double>& values, std::array<double, TableSize>& table)
{
    // Default ends are natural: the second derivative is 0 there, so stroke beyond the outer
    // points is continued in a straight line.
    CubicSpline spline;
    if (!spline.SetPoints(m_nominal, values, true)) {
        m_errorCode = NotMonotonic;
        return false;
    }
    for (int i = 0; i < TableSize; ++i) {
        const double x = i * m_step + m_minPos;
        table[i] = spline.Evaluate(x);
        // Runs for both directions when backlash is on, so the deviation range covers both tables.
        UpdateDeviationRange(table[i] - x);
    }
    return true;
}

double SpindleMapping::DriveToDisplay(double p, bool forward) const
{
    // A NaN or infinite position must not reach the conversion to an int index below.
    if (!IsValid() || !std::isfinite(p))
        return p;
    const std::array<double, TableSize>& t = forward ? m_forwardTable : m_backwardTable;
    constexpr int last = TableSize - 1;
    const double u = (p - m_minPos) / m_step;
    // Left of the table the first interval's slope is continued; u is negative here.
    if (p < m_minPos)
        return t[0] + u * (t[1] - t[0]);
    // Measures back from the last sample, which covers the last interval and everything beyond it
    // with one slope.
    if (p >= m_maxPos - m_step)
        return t[last] + ((p - m_maxPos) / m_step) * (t[last] - t[last - 1]);
    // With a minimum of 0 and a step of 0.5, position 10.2 gives u = 20.4: sample 20 plus 0.4 of
    // the way to sample 21. The clamp keeps k + 1 inside the table.
    const int k = std::clamp(static_cast<int>(u), 0, last - 1);
    return t[k] + (u - k) * (t[k + 1] - t[k]);
}

double SpindleMapping::DisplayToDrive(double a, bool forward) const
{
    if (!IsValid())
        return a;
    const std::array<double, TableSize>& t = forward ? m_forwardTable : m_backwardTable;
    constexpr int last = TableSize - 1;
    // Takes the sample before the first one not below a. Values outside the table give -1 or the
    // last index, and the clamp turns these into the end intervals, whose slope is then continued.
    int k = static_cast<int>(std::lower_bound(t.begin(), t.end(), a) - t.begin()) - 1;
    k = std::clamp(k, 0, last - 1);
    // Inverse of the interpolation in DriveToDisplay: with step 0.5, minimum 0 and samples 20 and
    // 21 at 10.01 and 10.51, a = 10.21 gives (20 + 0.4) * 0.5 = 10.2.
    return m_minPos + (k + (a - t[k]) / (t[k + 1] - t[k])) * m_step;
}

void SpindleMapping::UpdateDeviationRange(double d)
{
    // Both extremes start at 0 in BuildTables, so the range includes 0 even when all deviations
    // have one sign.
    if (d < m_minDeviation)
        m_minDeviation = d;
    if (d > m_maxDeviation)
        m_maxDeviation = d;
}

std::string SpindleMapping::MakeAxisKey(const char* templ, int axis)
{
    // At most 20 characters of a template are used; the longest key above has 19. The slot has to
    // be a single digit.
    std::string key(templ, strnlen(templ, 20));
    if (key.size() > 4)
        key[4] = static_cast<char>('0' + axis);
    return key;
}

void SpindleMapping::Write(int axis, ParaFile& file) const
{
    Parameters::SetBool(file, MakeAxisKey(KeyEnableMapping, axis), m_mappingEnabled);
    Parameters::SetBool(file, MakeAxisKey(KeyEnableBacklash, axis), m_backlashEnabled);
    Parameters::SetInt(file, MakeAxisKey(KeyNumPoints, axis), m_count);
    const std::string drive = MakeAxisKey(KeyDrivePos, axis);
    const std::string forw = MakeAxisKey(KeyDispPosForw, axis);
    const std::string back = MakeAxisKey(KeyDispPosBack, axis);
    // Writes only the indices in use. Entries of a formerly longer table are left to WriteAll.
    for (int i = 0; i < m_count; ++i) {
        Parameters::SetIndexedDouble(file, drive, i, m_nominal[i]);
        Parameters::SetIndexedDouble(file, forw, i, m_forward[i]);
        Parameters::SetIndexedDouble(file, back, i, m_backward[i]);
    }
}

void SpindleMapping::Read(int axis, ParaFile& file)
{
    // Starting from an empty table means that keys absent from the file do not leave old points
    // behind. The points are taken in file order without sorting; CheckPoints reports a wrong
    // order later.
    Clear();
    Parameters::GetBool(file, MakeAxisKey(KeyEnableMapping, axis), m_mappingEnabled);
    Parameters::GetBool(file, MakeAxisKey(KeyEnableBacklash, axis), m_backlashEnabled);
    int32_t count = 0;
    Parameters::GetInt(file, MakeAxisKey(KeyNumPoints, axis), count);
    if (count < 0)
        count = 0;
    // The count is checked before the lists grow. Beyond the limit the whole table is dropped, not
    // cut short.
    if (count > MaxPoints) {
        LogMessage(LogOffsets | LogWarning, "SpindleMapping axis %d: %d points exceed the limit of %d; mapping off",
                   axis, count, MaxPoints);
        Clear();
        return;
    }

    const std::string drive = MakeAxisKey(KeyDrivePos, axis);
    const std::string forw = MakeAxisKey(KeyDispPosForw, axis);
    const std::string back = MakeAxisKey(KeyDispPosBack, axis);
    for (int i = 0; i < count; ++i) {
        // A missing forward position equals the nominal, a missing backward one the forward.
        double v = 0.0;
        // v carries over from one read to the next within a point, so the order nominal, forward,
        // backward matters.
        Parameters::GetIndexedDouble(file, drive, i, v);
        m_nominal.push_back(v);
        Parameters::GetIndexedDouble(file, forw, i, v);
        m_forward.push_back(v);
        Parameters::GetIndexedDouble(file, back, i, v);
        m_backward.push_back(v);
        m_pointCodes.push_back(0);
        if (!std::isfinite(m_nominal.back()) || !std::isfinite(m_forward.back()) || !std::isfinite(m_backward.back())) {
            LogMessage(LogOffsets | LogWarning, "SpindleMapping axis %d: point %d is not a finite number; mapping off",
                       axis, i);
            Clear();
            return;
        }
    }
    // Set only after all points were accepted; until then the accessors treat the table as empty.
    m_count = count;
}

SpindleMapping& SpindleMapping::Get(int axis)
{
    // Created on the first call and kept for the rest of the program, so references to a slot stay
    // usable.
    static std::array<SpindleMapping, NumAxes> tables;
    if (axis < 0 || axis >= NumAxes)
        throw std::out_of_range("SpindleMapping: axis slot outside 0..8");
    return tables[static_cast<size_t>(axis)];
}

bool SpindleMapping::AnyMappingEnabled()
{
    // A slot that is switched on but belongs to an inactive axis does not count.
    for (int a = 0; a < NumAxes; ++a)
        if (IsAxisActive(a) && Get(a).m_mappingEnabled)
            return true;
    return false;
}

bool SpindleMapping::AnyBacklashEnabled()
{
    for (int a = 0; a < NumAxes; ++a)
        if (IsAxisActive(a) && Get(a).m_backlashEnabled)
            return true;
    return false;
}

double SpindleMapping::GetBacklash(int axis)
{
    if (axis < 0 || axis >= NumAxes)
        return 0.0;
    // The largest sampled backlash of the last build; it stays 0 when that build ran with backlash
    // off.
    return Get(axis).m_maxBacklash;
}

void SpindleMapping::WriteAll(ParaFile& file)
{
    if (file.GetMode() == ParaFile::WholeFile) {
        // Only the pitch keys go: stale points of a longer table must not
        // survive, while the surface map stored in the same file stays.
        // The file is rebuilt once rather than line by line, which would be
        // quadratic in the size of the tables.
        const size_t n = file.GetLineCount();
        std::vector<std::pair<std::string, ParaFile::LineEnd>> kept;
        // Each kept line carries its own line end, so foreign lines return unchanged and in their
        // old order.
        kept.reserve(n);
        for (size_t i = 0; i < n; ++i)
            if (!IsPitchKey(ParaFile::KeyOf(file.GetLine(i))))
                kept.emplace_back(file.GetLine(i), file.GetLineEnd(i));
        // Without any pitch key in the file there is nothing to drop and the rebuild is skipped.
        if (kept.size() != n) {
            file.Clear();
            for (const auto& [line, end] : kept)
                file.AddLine(line, end);
        }
    }
    // Runs after the clean-up, which would otherwise remove the keys just written. Inactive slots
    // are written too.
    for (int a = 0; a < NumAxes; ++a)
        Get(a).Write(a, file);
}

void SpindleMapping::ReadAll(ParaFile& file)
{
    // Every slot is replaced, so one without keys in the file ends up empty and switched off.
    for (int a = 0; a < NumAxes; ++a)
        Get(a).Read(a, file);
}
