/*
 * Accumulates operating seconds and travel in memory and saves them to the storage file in
 * batches. The periodic tick does the counting, and most other entry points load the stored values
 * on demand first. Lubrication and maintenance are judged by comparing the running totals and the
 * calendar with marks taken at the last reset. The total operating time is kept twice, and loading
 * reconciles the two copies before counting goes on.
 */
#include "parameters/MachineTimer.h"

#include <cmath>
#include <cstdio>

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/Parameters.h"
#include "parameters/TableFiles.h"

namespace {

constexpr int kLogWarning = LogUserActions | LogWarning;      // 18
constexpr int kLogMessage = LogUserActions | LogMessageLevel; // 19
constexpr int kLogDebug = LogUserActions | LogDebug;          // 22

constexpr const char* kTotalKey = "SysHiRooT";
constexpr int kSaveAfterSeconds = 20;

int64_t SystemCalendar()
{
    return Clock::WallMicros() / 1000000;
}

int64_t Truncate(double seconds)
{
    // Converting NaN or infinity to an integer is undefined, so such a value counts as no time.
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<int64_t>(std::trunc(seconds));
}

bool IsValidCopy(const std::string& text)
{
    // A text containing "Error" is no usable time; ReadTotalRunTime then counts that copy as 0.
    return text.find("Error") == std::string::npos;
}

// Two decimal digits at text[pos], or -1.
int TwoDigits(const std::string& text, size_t pos)
{
    if (pos + 1 >= text.size())
        return -1;
    const char a = text[pos], b = text[pos + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

int RoundToInt(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

MachineTimer::MachineTimer() : m_storage(nullptr), m_settings(nullptr), m_calendar(SystemCalendar)
{}

std::shared_ptr<const GeneralSettings> MachineTimer::Limits() const
{
    // The empty owner makes a pointer that does not manage the record, so the record given to the
    // constructor must outlive the timer. The published record is shared instead and stays alive
    // while the caller holds the result.
    if (m_settings != nullptr)
        return std::shared_ptr<const GeneralSettings>(std::shared_ptr<void>(), m_settings);
    return TheGeneralSettings();
}

// Storage and settings are kept by address and must outlive the timer. An empty calendar falls
// back to the system one.
MachineTimer::MachineTimer(ParaFile& storage, const GeneralSettings& settings, CalendarSource calendar,
                           const std::string& registryPath)
    : StoreRegistry(registryPath), m_storage(&storage), m_settings(&settings),
      m_calendar(calendar ? std::move(calendar) : CalendarSource(SystemCalendar))
{}

int64_t MachineTimer::GetAbsTime() const
{
    return m_calendar();
}

std::string MachineTimer::FormatRunTime(int64_t seconds)
{
    if (seconds == 0)
        return "000-00:00:00  ";
    if (seconds < 0)
        seconds = 0;
    // 93784 seconds give "001-02:03:04  ": one day, then 7384 seconds as 2 h, 3 min and 4 s. The
    // days grow beyond three digits when needed.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%03lld-%02d:%02d:%02d  ", static_cast<long long>(seconds / 86400),
                  static_cast<int>((seconds % 86400) / 3600), static_cast<int>((seconds % 86400 % 3600) / 60),
                  static_cast<int>(seconds % 60));
    return buf;
}

int64_t MachineTimer::ParseRunTime(const std::string& text)
{
    const size_t p = text.find('-');
    // Only "D-HH:MM:SS" counts; anything else reads as no time at all.
    if (p == std::string::npos || p == 0 || p > 12)
        return 0;
    int64_t days = 0;
    for (size_t i = 0; i < p; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        days = days * 10 + (text[i] - '0');
    }
    // Needs eight characters after the dash and ignores what follows, so the two trailing spaces
    // of FormatRunTime do no harm.
    if (text.size() < p + 9 || text[p + 3] != ':' || text[p + 6] != ':')
        return 0;
    const int hours = TwoDigits(text, p + 1);
    const int minutes = TwoDigits(text, p + 4);
    const int seconds = TwoDigits(text, p + 7);
    if (hours < 0 || minutes < 0 || seconds < 0)
        return 0;
    return days * 86400 + hours * 3600 + minutes * 60 + seconds;
}

void MachineTimer::WriteStorage()
{
    ParaFile& file = m_storage ? *m_storage : StorageFile;
    const bool written = file.Write();
    // Written every second while counting: the operator hears of a failure
    // once, and again only after a write has worked in between.
    if (!written && !m_writeFailed)
        ReportWriteFailure(file.GetName(), TextMark("The operating hours are counted on until the program ends."));
    m_writeFailed = !written;
    if (written)
        ParaFile::SyncFile();
}

void MachineTimer::PutRunTime()
{
    Parameters::SetDouble(m_storage ? *m_storage : StorageFile, "RunTime", m_runTime);
}

void MachineTimer::PutTravel()
{
    Parameters::SetDouble(m_storage ? *m_storage : StorageFile, "TravelDistance", m_travelDistance);
}

void MachineTimer::EnsureLoaded()
{
    if (!m_loaded)
        Load();
}

void MachineTimer::Tick(bool running)
{
    EnsureLoaded();
    // Counts intervals between busy calls: three busy ticks in a row add two seconds.
    if (m_previousRunning && running) {
        m_totalRunTime += 1;
        m_runTime += 1;
        ++m_saveCounter;
    }
    // Reached at the 21st counted second. The test stands outside the counting branch so that the
    // counter value set by ClearLubeTimer forces a save even while the machine is idle.
    if (m_saveCounter > kSaveAfterSeconds) {
        // Both values are put before SaveTotalRunTime because that call ends with the write of the
        // storage file, so one write carries them all.
        PutRunTime();
        PutTravel();
        SaveTotalRunTime(Truncate(m_totalRunTime));
        m_saveCounter = 0;
    }
    m_previousRunning = running;
}

void MachineTimer::Load()
{
    ParaFile& file = m_storage ? *m_storage : StorageFile;
    m_loaded = true; // the steps below may call operations that load on demand
    Parameters::GetDouble(file, "TravelDistance", m_travelDistance);
    Parameters::GetDouble(file, "LastLubeRunTime", m_lastLubeRunTime);
    Parameters::GetDouble(file, "LastLubeAbsTime", m_lastLubeAbsTime);
    Parameters::GetDouble(file, "LastMaintRunTime", m_lastMaintRunTime);
    Parameters::GetDouble(file, "LastMaintAbsTime", m_lastMaintAbsTime);
    // Without a stored "RunTime" the user counter starts at zero and the storage is written at
    // once.
    if (!Parameters::GetDouble(file, "RunTime", m_runTime)) {
        ClearRunTime();
        WriteStorage();
    }
    m_totalRunTime = static_cast<double>(ReadTotalRunTime());
    // Zero means that neither copy holds a usable time. The total then starts from the user run
    // time, cut to whole seconds: 3600.7 becomes 3600.
    if (m_totalRunTime == 0) {
        SaveTotalRunTime(Truncate(m_runTime));
        m_totalRunTime = static_cast<double>(Truncate(m_runTime));
        LogMessage(kLogWarning, "Runtimer newly initialised");
    }
}

int64_t MachineTimer::ReadTotalRunTime()
{
    ParaFile& file = m_storage ? *m_storage : StorageFile;
    std::string stored;
    if (!Parameters::GetString(file, kTotalKey, stored))
        stored.clear();
    const std::string fileText = Unscramble(stored);
    std::string registryStored;
    ReadValue(registryStored);
    const std::string registryText = Unscramble(registryStored);

    int64_t fileSeconds = IsValidCopy(fileText) ? ParseRunTime(fileText) : 0;
    int64_t registrySeconds = IsValidCopy(registryText) ? ParseRunTime(registryText) : 0;
    // The total only grows, so the larger copy is taken as the newer one and replaces the other.
    // With 7200 in the file and 3600 in the registry, the registry is rewritten and 7200 returned.
    // An unusable copy counts as 0 and loses to any positive time; equal copies are left alone.
    if (fileSeconds > registrySeconds) {
        registrySeconds = fileSeconds;
        WriteValue(Scramble(FormatRunTime(fileSeconds)));
        LogMessage(kLogWarning, "Warning: Restore RunTimer 1");
    } else if (registrySeconds > fileSeconds) {
        fileSeconds = registrySeconds;
        Parameters::SetString(file, kTotalKey, Scramble(registryText));
        LogMessage(kLogWarning, "Warning: Restore RunTimer 2");
    }
    return fileSeconds;
}

void MachineTimer::SaveTotalRunTime(int64_t seconds)
{
    const std::string text = Scramble(FormatRunTime(seconds));
    WriteValue(text); // the copy in "storage.txt" remains when this fails
    Parameters::SetString(m_storage ? *m_storage : StorageFile, kTotalKey, text);
    WriteStorage();
}

void MachineTimer::AddTravel(double distance)
{
    EnsureLoaded();
    // Changes memory only; the next periodic save or a maintenance call puts the value into the
    // storage.
    m_travelDistance += distance;
}

std::string MachineTimer::GetRunTimeText()
{
    EnsureLoaded();
    return FormatRunTime(Truncate(m_runTime));
}

std::string MachineTimer::GetTotalRunTimeText()
{
    EnsureLoaded();
    return FormatRunTime(Truncate(m_totalRunTime));
}

// Resets only the user counter. The total goes on, so lubrication and maintenance intervals, which
// are measured on it, do not move.
void MachineTimer::ClearRunTime()
{
    EnsureLoaded();
    Parameters::SetDouble(m_storage ? *m_storage : StorageFile, "RunTime", 0.0);
    m_runTime = 0;
    LogMessage(kLogWarning, "User Runtimer cleared");
}

// A true result is given once per interval: the check resets the lubrication marks itself, so the
// caller must act on it at once. A limit of zero or less switches its criterion off.
bool MachineTimer::CheckLubeRequired()
{
    EnsureLoaded();
    const int64_t now = GetAbsTime();
    const double nowSeconds = static_cast<double>(now);
    // Holding the pointer keeps all limits from one record, even if another is published
    // meanwhile.
    const std::shared_ptr<const GeneralSettings> limits = Limits();
    const double lubeOpMins = limits->LubeOpMins;
    const double lubeTotMins = limits->LubeTotMins;
    const double lubeDistM = limits->LubeDistM;
    bool due = false;
    if (m_firstLubeCheck) {
        // A mark later than now means the calendar was set back, so the elapsed time cannot be
        // trusted.
        if (m_lastLubeAbsTime > nowSeconds)
            due = true;
        if (lubeOpMins > 0 && nowSeconds - m_lastLubeAbsTime > 60 * lubeOpMins)
            due = true;
        m_firstLubeCheck = false;
    }
    // With LubeOpMins at 30, this becomes due once more than 1800 operating seconds have passed
    // since the mark.
    if (lubeOpMins > 0 && m_totalRunTime - m_lastLubeRunTime > 60 * lubeOpMins)
        due = true;
    if (lubeTotMins > 0 && nowSeconds - m_lastLubeAbsTime > 60 * lubeTotMins)
        due = true;
    // Travel counts in thousandths of the limit's unit: a limit of 5 is exceeded above 5000.
    if (lubeDistM > 0 && m_travelDistance > 1000 * lubeDistM)
        due = true;
    // Checked every second: only a due lubrication is worth a log line.
    if (due) {
        LogMessage(kLogDebug, "lubrication due, travel=%f", m_travelDistance);
        ClearLubeTimer();
    }
    return due;
}

void MachineTimer::ClearLubeTimer()
{
    ParaFile& file = m_storage ? *m_storage : StorageFile;
    // The total is marked rather than reset, because maintenance measures on it too; travel serves
    // lubrication alone and restarts at zero.
    m_lastLubeRunTime = m_totalRunTime;
    m_lastLubeAbsTime = static_cast<double>(GetAbsTime());
    m_travelDistance = 0;
    Parameters::SetDouble(file, "LastLubeRunTime", m_lastLubeRunTime);
    Parameters::SetDouble(file, "LastLubeAbsTime", m_lastLubeAbsTime);
    LogMessage(kLogMessage, "Lubrication timer cleared");
    m_saveCounter = 100; // the next tick saves the cleared travel
}

double MachineTimer::GetHoursSinceMaintenance()
{
    EnsureLoaded();
    return (m_totalRunTime - m_lastMaintRunTime) / 3600.0;
}

double MachineTimer::GetDaysSinceMaintenance()
{
    EnsureLoaded();
    return (static_cast<double>(GetAbsTime()) - m_lastMaintAbsTime) / 86400.0;
}

// Resets nothing, unlike the lubrication check: it stays due until ClearMaintenance or a change of
// limits. Each call also writes the storage file and a log line.
bool MachineTimer::CheckMaintenanceRequired()
{
    EnsureLoaded();
    bool due = false;
    const std::shared_ptr<const GeneralSettings> limits = Limits();
    const double opHours = limits->MaintOpHours;
    const double totDays = limits->MaintTotDays;
    if (opHours > 0 && GetHoursSinceMaintenance() > opHours)
        due = true;
    if (totDays > 0 && GetDaysSinceMaintenance() > totDays)
        due = true;
    PutTravel();
    WriteStorage();
    LogMessage(kLogMessage, "Maintenance timer check, required=%d", due ? 1 : 0);
    return due;
}

std::string MachineTimer::GetMaintenanceMessage(const std::function<std::string(const char*)>& translate)
{
    const double opHours = Limits()->MaintOpHours;
    const double hours = GetHoursSinceMaintenance();
    // Operating hours take precedence when both limits are exceeded; in all other cases the text
    // speaks of days.
    const bool byHours = opHours > 0 && hours > opHours;
    const char* text = byHours ? TextMark("The machine has been operated for more than %s hours\nsince the last "
                                          "maintenance. Please schedule a machine\nmaintenance as soon as possible.")
                               : TextMark("The last maintenance was more than %s days ago\nPlease schedule a machine "
                                          "maintenance as soon\nas possible.");
    const int count = RoundToInt(byHours ? hours : GetDaysSinceMaintenance());
    return FillText(translate ? translate(text) : std::string(text), {std::to_string(count)});
}

void MachineTimer::ClearMaintenance()
{
    EnsureLoaded();
    ParaFile& file = m_storage ? *m_storage : StorageFile;
    m_lastMaintRunTime = m_totalRunTime;
    m_lastMaintAbsTime = static_cast<double>(GetAbsTime());
    Parameters::SetDouble(file, "LastMaintRunTime", m_lastMaintRunTime);
    Parameters::SetDouble(file, "LastMaintAbsTime", m_lastMaintAbsTime);
    PutTravel();
    LogMessage(kLogMessage, "Maintenance timer cleared");
    // Written at once, where a lubrication reset waits for the next tick.
    WriteStorage();
}
