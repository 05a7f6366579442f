#pragma once

#include "foundation/XyzVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "parameters/SettingsPin.h"

class ParaFile;

// Machine-wide and application-wide settings that are not per axis. The live
// values are a published snapshot (TheGeneralSettings(), see SettingsStore);
// they are stored in "ParameterTable.txt" under keys named as the members.
// Save and Load work on the in-memory file only; the caller writes it.
class GeneralSettings {
public:
    void Save(ParaFile& file, bool withControllerAdr);
    void Load(ParaFile& file, bool withControllerAdr);
    // ThcDivider and ThcJogSpeed at least 1; ThcMaxVolt at least ThcMinVolt.
    void Validate();

    bool IsDemoMode() const { return (DemoMode & 1) != 0; }
    bool UsesHardware() const { return (DemoMode & 2) != 0; }

    // The program's version text and name, written as "Version" and "AppName"
    // and never read back. Set by the application at start.
    static void SetApplicationTexts(const std::string& version, const std::string& appName);
    static std::string ApplicationVersion();

    std::string Language;
    int32_t MachineType = 0;
    std::string MachineDescr;
    double MaxStopAngle = 0, MaxBendAngle = 0, CvAcceler = 0, TrajectTol = 0, CenterTolerance = 0;
    double MinS = 0, MaxS = 0, SpindleDelay = 0, SpindleRamp = 0, MinPwmDuty = 0, MaxPwmDuty = 0, MaxPwmVolt = 0;
    double SCurveTime = 0, SCurveRate = 0, SCurveSpeed = 0;
    double ThcDivider = 0, ThcGain = 0;
    bool ThcUseLimits = false;
    double ThcMinVolt = 0, ThcMaxVolt = 0, ThcDeadband = 0;
    int32_t ThcAutoMode = 0;
    double ThcJogSpeed = 0, CoolantDelay = 0, TanStopAngle = 0, TanSkipAngle = 0, FoamWireLen = 0;
    bool CenterAbs = false, Multithread = false, RemoteMode = false, EnforceSoftLimits = false, StopOnError = false,
         ignoreZPreview = false, DisplayF = false, DisplayOvr = false, DisplayS = false, DisplayM4 = false,
         DisplayM7 = false, HideZeroAll = false, CvAccLimited = false, InvertPwm = false, RetractZ = false,
         SaveZReset = false, TreatWasZ = false, SpindleOff = false, CoolantOff = false, StartupOnEsRel = false,
         TangentialMode = false;
    int32_t HomeAfterStop = 0, RedundantCircuit = 0;
    std::string SafetyOverrideHash; // salted hash; empty: the factory password
    bool EnablePermanent = false, DefaultCv = false, IgnoreD = false, DoReplaceF = false, DoReplaceS = false,
         ReplacePerm = false, LoadLastJob = false;
    int32_t ModalG53 = 0, SafetyDoorMode = 0, WarnHomeMode = 0;
    double BrakeDelay = 0, ReducedSpeed = 0, ReplaceFby = 0, ReplaceSby = 0, DefaultRotDia = 0, DefaultFeed = 0,
           DefaultRPM = 0, PwmFreq = 0, LaserBias = 0;
    std::string ControllerAdr; // text form of the controller module's MAC address
    int32_t DemoMode = 0;      // bit 0 demo mode (simulation), bit 1 hardware configured
    int32_t ToolChangeMode = 0;
    bool AlwaysG79 = false, ToolChangeInt = false;
    std::string MacroDir, IconDir, WatchFileDir; // folders relative to the parameter folder, or absolute
    int32_t WatchFileMode = 0, RestoreTransformation2 = 0, RestoreTransformation = 0;
    bool DisplayInch = false;
    XyzVector AtcKeepoutMin, AtcKeepoutMax;
    bool AtcHasKeepout = false;
    int32_t AtcKeepoutMask = 0;
    bool SaveJogSettings = false;
    double MaintOpHours = 0, MaintTotDays = 0, LubeOpMins = 0, LubeTotMins = 0, LubeDistM = 0, LubePulsSecs = 0;
    std::string MaintPdfName;
    bool MaintDsiplayPdf = false;
    int32_t MistNozzles = 0, UpdateType = 0; // UpdateType: 0 none, 1 releases, 2 beta versions
};

// The current snapshot; on a worker thread, the one its job pinned (see SettingsPin).
std::shared_ptr<const GeneralSettings> TheGeneralSettings();

// read(*TheGeneralSettings()) without copying the pointer (see ReadSetting).
template <class Read> auto ReadGeneralSettings(Read&& read)
{
    return ReadSetting(&SettingsSnapshot::general, &TheGeneralSettings, std::forward<Read>(read));
}

// Lets the foundation's folder functions read and change the macro and icon
// folders of the published record.
void RegisterGlobalFolders();
