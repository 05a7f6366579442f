#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/encryptions.h"
#include "parameters/StoreRegistry.h"

class GeneralSettings;
class ParaFile;

// Counts the machine's operating time and travel and says when lubrication
// and maintenance are due. Driven once a second by the main window's timer;
// the values live in "storage.txt", the total operating time additionally as
// two scrambled copies that check each other.
class MachineTimer : public encryptions, public StoreRegistry {
public:
    // Calendar time in whole seconds since 1970-01-01 00:00 UTC.
    using CalendarSource = std::function<int64_t()>;

    // Uses "storage.txt", the global general settings and the system calendar.
    MachineTimer();
    MachineTimer(ParaFile& storage, const GeneralSettings& settings, CalendarSource calendar,
                 const std::string& registryPath);
    ~MachineTimer() override = default;

    // Counts one second when the machine was busy at this and the previous
    // call; loads the stored values on the first call and saves periodically.
    void Tick(bool running);
    void AddTravel(double distance);
    std::string GetRunTimeText();
    std::string GetTotalRunTimeText();
    void ClearRunTime();
    bool CheckLubeRequired();
    bool CheckMaintenanceRequired();
    // The reminder, its text looked up by translate (none: English) before the count goes in.
    std::string GetMaintenanceMessage(const std::function<std::string(const char*)>& translate = {});
    void ClearMaintenance();
    int64_t GetAbsTime() const;
    double GetHoursSinceMaintenance();
    double GetDaysSinceMaintenance();

    static std::string FormatRunTime(int64_t seconds);
    // Seconds of a run-time text; 0 for a text not of the form "D-HH:MM:SS".
    static int64_t ParseRunTime(const std::string& text);

    // Read access for displays and tests.
    double GetTotalRunTime() const { return m_totalRunTime; }
    double GetRunTime() const { return m_runTime; }
    double GetTravelDistance() const { return m_travelDistance; }
    bool IsLoaded() const { return m_loaded; }

private:
    void EnsureLoaded();
    void Load();
    int64_t ReadTotalRunTime();
    void SaveTotalRunTime(int64_t seconds);
    void ClearLubeTimer();
    void PutRunTime();
    void PutTravel();
    void WriteStorage();

    ParaFile* m_storage; // "storage.txt"
    // The given record, or the published one when none was given.
    std::shared_ptr<const GeneralSettings> Limits() const;

    const GeneralSettings* m_settings; // limits; null: the published record
    CalendarSource m_calendar;

    bool m_previousRunning = false;
    bool m_loaded = false;
    bool m_firstLubeCheck = true;
    bool m_writeFailed = false; // the last write of the storage file failed
    bool m_copyFailed = false;  // the last write of the second copy failed
    double m_totalRunTime = 0;
    double m_runTime = 0;
    double m_travelDistance = 0;
    double m_lastLubeRunTime = 0;
    double m_lastMaintRunTime = 0;
    double m_lastLubeAbsTime = 0;
    double m_lastMaintAbsTime = 0;
    int m_saveCounter = 0;
};
