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

constexpr const char* KeyEnableMapping = "Axis0EnableMapping";
constexpr const char* KeyEnableBacklash = "Axis0EnableBacklash";
constexpr const char* KeyNumPoints = "Axis0NumPoints";
constexpr const char* KeyDrivePos = "Axis0DrivePos";
constexpr const char* KeyDispPosForw = "Axis0DispPosForw";
constexpr const char* KeyDispPosBack = "Axis0DispPosBack";

bool IsAxisActive(int axis)
{
    return TheAxisMapping.IsAxisActive(axis);
}

bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True for the keys of the pitch tables: "Axis<d>" followed by one of the
// plain names, or one of the per-point names with "_<index>".
bool IsPitchKey(std::string_view key)
{
    if (key.size() < 6 || key.substr(0, 4) != "Axis" || key[4] < '0' || key[4] > '9')
        return false;
    const std::string_view rest = key.substr(5);
    if (rest == "EnableMapping" || rest == "EnableBacklash" || rest == "NumPoints")
        return true;
    for (std::string_view name : {std::string_view("DrivePos_"), std::string_view("DispPosForw_"),
                                  std::string_view("DispPosBack_")}) {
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
    mappingEnabled_ = false;
    backlashEnabled_ = false;
    Invalidate();
    count_ = 0;
    minPos_ = 0.0;
    maxPos_ = 1.0;
    minDeviation_ = maxDeviation_ = 0.0;
    maxBacklash_ = 0.0;
    step_ = 0.001;
    nominal_.clear();
    forward_.clear();
    backward_.clear();
    pointCodes_.clear();
    errorCode_ = 0;
    errorPos_ = 0.0;
}

int SpindleMapping::AddPoint(const SpindlePoint& p)
{
    const auto it = std::upper_bound(nominal_.begin(), nominal_.end(), p.nominal);
    const auto index = it - nominal_.begin();
    nominal_.insert(it, p.nominal);
    forward_.insert(forward_.begin() + index, p.forward);
    backward_.insert(backward_.begin() + index, p.backward);
    pointCodes_.insert(pointCodes_.begin() + index, 0);
    ++count_;
    Invalidate();
    return static_cast<int>(index);
}

void SpindleMapping::RemovePoint(int i)
{
    if (i < 0 || i >= count_)
        return;
    nominal_.erase(nominal_.begin() + i);
    forward_.erase(forward_.begin() + i);
    backward_.erase(backward_.begin() + i);
    pointCodes_.erase(pointCodes_.begin() + i);
    --count_;
    Invalidate();
}

void SpindleMapping::GetPoint(int i, SpindlePoint& out) const
{
    if (i < 0 || i >= count_)
        return;
    out = SpindlePoint(nominal_[i], forward_[i], backward_[i]);
}

void SpindleMapping::SetPoint(int i, const SpindlePoint& p)
{
    if (i < 0 || i >= count_)
        return;
    nominal_[i] = p.nominal;
    forward_[i] = p.forward;
    backward_[i] = p.backward;
    Invalidate();
}

int SpindleMapping::GetPointCode(int i) const
{
    return i >= 0 && i < count_ ? pointCodes_[i] : 0;
}

void SpindleMapping::Fail(int i, int code)
{
    pointCodes_[i] = code;
    errorCode_ = code;
    errorPos_ = nominal_[i];
}

bool SpindleMapping::CheckPoints(double min, double max)
{
    errorCode_ = RangeMismatch;
    if (count_ < 2 || min > max || !std::isfinite(min) || !std::isfinite(max))
        return false;
    errorCode_ = NoError;
    errorPos_ = 0.0;

    const double tol = 0.01 * (max - min);
    int failures = 0;
    auto fail = [&](int i, int code) {
        Fail(i, code);
        ++failures;
    };

    for (int i = 0; i < count_; ++i) {
        const double n = nominal_[i], f = forward_[i], b = backward_[i];
        // A value that is no finite number would slip through every comparison.
        if (!std::isfinite(n) || !std::isfinite(f) || (backlashEnabled_ && !std::isfinite(b))) {
            fail(i, DeviationTooHigh);
            continue;
        }
        if (std::fabs(f - n) > tol || (backlashEnabled_ && std::fabs(b - n) > tol))
            fail(i, DeviationTooHigh);
        if (backlashEnabled_) {
            const double d = b - f;
            if (d < 0 || d > tol)
                fail(i, BacklashOutOfRange);
        }
        if (i >= 1) {
            const double dn = n - nominal_[i - 1];
            const double df = f - forward_[i - 1];
            const double db = b - backward_[i - 1];
            if (dn <= 0 || df <= 0 || (backlashEnabled_ && db <= 0)) {
                fail(i, NotMonotonic);
                continue;
            }
            const double sf = df / dn;
            bool slopeBad = sf < 0.95 || sf > 1.05;
            if (backlashEnabled_) {
                const double sb = db / dn;
                slopeBad = slopeBad || sb < 0.95 || sb > 1.05;
            }
            if (slopeBad)
                fail(i, SlopeOutOfRange);
        }
    }

    const double tol10 = 10 * tol;
    if (std::fabs(nominal_[0] - min) > tol10)
        fail(0, RangeMismatch);
    if (std::fabs(nominal_[count_ - 1] - max) > tol10)
        fail(count_ - 1, RangeMismatch);
    return failures == 0;
}

bool SpindleMapping::BuildTables(double min, double max)
{
    Invalidate();
    bool valid = CheckPoints(min, max);
    if (!valid)
        return false;

    minPos_ = min;
    maxPos_ = max;
    minDeviation_ = maxDeviation_ = maxBacklash_ = 0.0;
    step_ = (max - min) / (TableSize - 1);

    if (!SampleTable(forward_, forwardTable_))
        return false;
    for (int i = 1; i < TableSize; ++i) {
        if (forwardTable_[i - 1] >= forwardTable_[i]) {
            errorCode_ = NotMonotonic;
            errorPos_ = i * step_ + min;
            valid = false;
        }
    }

    if (backlashEnabled_) {
        if (!SampleTable(backward_, backwardTable_))
            return false;
        for (int j = 0; j < TableSize; ++j) {
            const double d = backwardTable_[j] - forwardTable_[j];
            if (d > maxBacklash_)
                maxBacklash_ = d;
            if (d < 0) {
                errorCode_ = BacklashOutOfRange;
                errorPos_ = j * step_ + min;
                valid = false;
            }
        }
    } else {
        backwardTable_ = forwardTable_;
    }

    valid_.store(valid, std::memory_order_release);
    return valid;
}

bool SpindleMapping::SampleTable(const std::vector<double>& values, std::array<double, TableSize>& table)
{
    CubicSpline spline;
    if (!spline.SetPoints(nominal_, values, true)) {
        errorCode_ = NotMonotonic;
        return false;
    }
    for (int i = 0; i < TableSize; ++i) {
        const double x = i * step_ + minPos_;
        table[i] = spline.Evaluate(x);
        UpdateDeviationRange(table[i] - x);
    }
    return true;
}

double SpindleMapping::DriveToDisplay(double p, bool forward) const
{
    if (!IsValid() || !std::isfinite(p))
        return p;
    const std::array<double, TableSize>& t = forward ? forwardTable_ : backwardTable_;
    constexpr int last = TableSize - 1;
    const double u = (p - minPos_) / step_;
    if (p < minPos_)
        return t[0] + u * (t[1] - t[0]);
    if (p >= maxPos_ - step_)
        return t[last] + ((p - maxPos_) / step_) * (t[last] - t[last - 1]);
    const int k = std::clamp(static_cast<int>(u), 0, last - 1);
    return t[k] + (u - k) * (t[k + 1] - t[k]);
}

double SpindleMapping::DisplayToDrive(double a, bool forward) const
{
    if (!IsValid())
        return a;
    const std::array<double, TableSize>& t = forward ? forwardTable_ : backwardTable_;
    constexpr int last = TableSize - 1;
    int k = static_cast<int>(std::lower_bound(t.begin(), t.end(), a) - t.begin()) - 1;
    k = std::clamp(k, 0, last - 1);
    return minPos_ + (k + (a - t[k]) / (t[k + 1] - t[k])) * step_;
}

void SpindleMapping::UpdateDeviationRange(double d)
{
    if (d < minDeviation_)
        minDeviation_ = d;
    if (d > maxDeviation_)
        maxDeviation_ = d;
}

std::string SpindleMapping::MakeAxisKey(const char* templ, int axis)
{
    std::string key(templ, strnlen(templ, 20));
    if (key.size() > 4)
        key[4] = static_cast<char>('0' + axis);
    return key;
}

void SpindleMapping::Write(int axis, ParaFile& file) const
{
    Parameters::SetBool(file, MakeAxisKey(KeyEnableMapping, axis), mappingEnabled_);
    Parameters::SetBool(file, MakeAxisKey(KeyEnableBacklash, axis), backlashEnabled_);
    Parameters::SetInt(file, MakeAxisKey(KeyNumPoints, axis), count_);
    const std::string drive = MakeAxisKey(KeyDrivePos, axis);
    const std::string forw = MakeAxisKey(KeyDispPosForw, axis);
    const std::string back = MakeAxisKey(KeyDispPosBack, axis);
    for (int i = 0; i < count_; ++i) {
        Parameters::SetIndexedDouble(file, drive, i, nominal_[i]);
        Parameters::SetIndexedDouble(file, forw, i, forward_[i]);
        Parameters::SetIndexedDouble(file, back, i, backward_[i]);
    }
}

void SpindleMapping::Read(int axis, ParaFile& file)
{
    Clear();
    Parameters::GetBool(file, MakeAxisKey(KeyEnableMapping, axis), mappingEnabled_);
    Parameters::GetBool(file, MakeAxisKey(KeyEnableBacklash, axis), backlashEnabled_);
    int32_t count = 0;
    Parameters::GetInt(file, MakeAxisKey(KeyNumPoints, axis), count);
    if (count < 0)
        count = 0;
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
        Parameters::GetIndexedDouble(file, drive, i, v);
        nominal_.push_back(v);
        Parameters::GetIndexedDouble(file, forw, i, v);
        forward_.push_back(v);
        Parameters::GetIndexedDouble(file, back, i, v);
        backward_.push_back(v);
        pointCodes_.push_back(0);
        if (!std::isfinite(nominal_.back()) || !std::isfinite(forward_.back()) || !std::isfinite(backward_.back())) {
            LogMessage(LogOffsets | LogWarning, "SpindleMapping axis %d: point %d is not a finite number; mapping off",
                       axis, i);
            Clear();
            return;
        }
    }
    count_ = count;
}

SpindleMapping& SpindleMapping::Get(int axis)
{
    static std::array<SpindleMapping, NumAxes> tables;
    if (axis < 0 || axis >= NumAxes)
        throw std::out_of_range("SpindleMapping: axis slot outside 0..8");
    return tables[static_cast<size_t>(axis)];
}

void SpindleMapping::SetMappingAll(bool on)
{
    for (int a = 0; a < NumAxes; ++a)
        Get(a).mappingEnabled_ = IsAxisActive(a) && on && Get(a).IsValid();
}

void SpindleMapping::SetBacklashAll(bool on)
{
    for (int a = 0; a < NumAxes; ++a)
        Get(a).backlashEnabled_ = IsAxisActive(a) && on && Get(a).IsValid();
}

bool SpindleMapping::AnyMappingEnabled()
{
    for (int a = 0; a < NumAxes; ++a)
        if (IsAxisActive(a) && Get(a).mappingEnabled_)
            return true;
    return false;
}

bool SpindleMapping::AnyBacklashEnabled()
{
    for (int a = 0; a < NumAxes; ++a)
        if (IsAxisActive(a) && Get(a).backlashEnabled_)
            return true;
    return false;
}

double SpindleMapping::GetBacklash(int axis)
{
    if (axis < 0 || axis >= NumAxes)
        return 0.0;
    return Get(axis).maxBacklash_;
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
        kept.reserve(n);
        for (size_t i = 0; i < n; ++i)
            if (!IsPitchKey(ParaFile::KeyOf(file.GetLine(i))))
                kept.emplace_back(file.GetLine(i), file.GetLineEnd(i));
        if (kept.size() != n) {
            file.Clear();
            for (const auto& [line, end] : kept)
                file.AddLine(line, end);
        }
    }
    for (int a = 0; a < NumAxes; ++a)
        Get(a).Write(a, file);
}

void SpindleMapping::ReadAll(ParaFile& file)
{
    for (int a = 0; a < NumAxes; ++a)
        Get(a).Read(a, file);
}
