/*
 * Saves and loads the general settings through one table that pairs each file key with a member of
 * the record. Save and Load walk the same table and pick the accessor by the member's type, while
 * markers stand for entries that need code of their own. Both call Validate, Save before writing
 * and Load after reading, so limits hold on either way. The application's version and name live
 * outside the record under a mutex, and a small adapter gives the foundation access to the macro
 * and icon folders of the global record.
 */
#include "parameters/GeneralSettings.h"

#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"

#include "foundation/FolderSettings.h"
#include "foundation/Folders.h"

#include <mutex>
#include <variant>
#include <vector>

// Constant-initialised: other modules read it from their static constructors.

namespace {

// Guards appVersion and appName. As a local static it is built on first use, so it is ready for a
// call from another module's static constructor.
std::mutex& AppTextMutex()
{
    static std::mutex m;
    return m;
}
// Both are empty until SetApplicationTexts is called, and Save writes them as they are.
std::string appVersion;
std::string appName;

// Keys written in place of a member at a fixed point of the key order.
enum class Marker { Version, ControllerAdr, AtcKeepout };

using Field = std::variant<std::string GeneralSettings::*, int32_t GeneralSettings::*, bool GeneralSettings::*,
                           double GeneralSettings::*, Marker>;

// The type of the member pointer decides how the value is written and read, so changing a member's
// type changes its text form in the file too.
struct Entry {
    const char* key;
    Field field;
};

// Every key in the order of the file.
const std::vector<Entry>& Entries()
{
    using G = GeneralSettings;
    // A new setting needs a line here to be both saved and loaded. The keys are the text in the
    // file, so a changed spelling, even of an odd one, no longer finds values stored under the old
    // key. "AtcKeepout" is only a label: its marker writes the indexed AtcKeepoutMin and
    // AtcKeepoutMax values instead.
    static const std::vector<Entry> entries = {
        {"Language", &G::Language},
        {"UpdateType", &G::UpdateType},
        {"MachineType", &G::MachineType},
        {"MachineDescr", &G::MachineDescr},
        {"Version", Marker::Version},
        {"Multithread", &G::Multithread},
        {"RemoteMode", &G::RemoteMode},
        {"StopOnError", &G::StopOnError},
        {"ignoreZPreview", &G::ignoreZPreview},
        {"DisplayF", &G::DisplayF},
        {"DisplayOvr", &G::DisplayOvr},
        {"DisplayS", &G::DisplayS},
        {"DisplayM4", &G::DisplayM4},
        {"DisplayM7", &G::DisplayM7},
        {"HideZeroAll", &G::HideZeroAll},
        {"CvAccLimited", &G::CvAccLimited},
        {"MaxStopAngle", &G::MaxStopAngle},
        {"MaxBendAngle", &G::MaxBendAngle},
        {"CvAcceler", &G::CvAcceler},
        {"TrajectTol", &G::TrajectTol},
        {"CenterTolerance", &G::CenterTolerance},
        {"CenterAbs", &G::CenterAbs},
        {"InvertPwm", &G::InvertPwm},
        {"DefaultRotDia", &G::DefaultRotDia},
        {"DefaultFeed", &G::DefaultFeed},
        {"DefaultRPM", &G::DefaultRPM},
        {"PwmFreq", &G::PwmFreq},
        {"SCurveTime", &G::SCurveTime},
        {"SCurveRate", &G::SCurveRate},
        {"SCurveSpeed", &G::SCurveSpeed},
        {"ThcGain", &G::ThcGain},
        {"ThcDivider", &G::ThcDivider},
        {"ThcMinVolt", &G::ThcMinVolt},
        {"ThcMaxVolt", &G::ThcMaxVolt},
        {"ThcUseLimits", &G::ThcUseLimits},
        {"ThcDeadband", &G::ThcDeadband},
        {"ThcJogSpeed", &G::ThcJogSpeed},
        {"ThcAutoMode", &G::ThcAutoMode},
        {"MinS", &G::MinS},
        {"MaxS", &G::MaxS},
        {"SpindleDelay", &G::SpindleDelay},
        {"SpindleRamp", &G::SpindleRamp},
        {"CoolantDelay", &G::CoolantDelay},
        {"MinPwmDuty", &G::MinPwmDuty},
        {"MaxPwmDuty", &G::MaxPwmDuty},
        {"MaxPwmVolt", &G::MaxPwmVolt},
        {"DemoMode", &G::DemoMode},
        {"ControllerAdr", Marker::ControllerAdr},
        {"ToolChangeMode", &G::ToolChangeMode},
        {"ToolChangeInt", &G::ToolChangeInt},
        {"AlwaysG79", &G::AlwaysG79},
        {"RetractZ", &G::RetractZ},
        {"TreatWasZ", &G::TreatWasZ},
        {"SaveZReset", &G::SaveZReset},
        {"SpindleOff", &G::SpindleOff},
        {"CoolantOff", &G::CoolantOff},
        {"DefaultCv", &G::DefaultCv},
        {"IgnoreD", &G::IgnoreD},
        {"HomeAfterStop", &G::HomeAfterStop},
        {"RedundantCircuit", &G::RedundantCircuit},
        {"SafetyOverrideHash", &G::SafetyOverrideHash},
        {"EnablePermanent", &G::EnablePermanent},
        {"SafetyDoorMode", &G::SafetyDoorMode},
        {"WarnHomeMode", &G::WarnHomeMode},
        {"ReducedSpeed", &G::ReducedSpeed},
        {"BrakeDelay", &G::BrakeDelay},
        {"EnforceSoftLimits", &G::EnforceSoftLimits},
        {"MacroDir", &G::MacroDir},
        {"IconDir", &G::IconDir},
        {"TanStopAngle", &G::TanStopAngle},
        {"TanSkipAngle", &G::TanSkipAngle},
        {"TangentialMode", &G::TangentialMode},
        {"FoamWireLen", &G::FoamWireLen},
        {"LaserBias", &G::LaserBias},
        {"DoReplaceF", &G::DoReplaceF},
        {"DoReplaceS", &G::DoReplaceS},
        {"ReplacePerm", &G::ReplacePerm},
        {"ReplaceFby", &G::ReplaceFby},
        {"ReplaceSby", &G::ReplaceSby},
        {"WatchFileMode", &G::WatchFileMode},
        {"WatchFileDir", &G::WatchFileDir},
        {"RestoreTransformation2", &G::RestoreTransformation2},
        {"RestoreTransformation", &G::RestoreTransformation},
        {"DisplayInch", &G::DisplayInch},
        {"AtcKeepout", Marker::AtcKeepout},
        {"AtcHasKeepout", &G::AtcHasKeepout},
        {"AtcKeepoutMask", &G::AtcKeepoutMask},
        {"SaveJogSettings", &G::SaveJogSettings},
        {"LoadLastJob", &G::LoadLastJob},
        {"StartupOnEsRel", &G::StartupOnEsRel},
        {"MaintOpHours", &G::MaintOpHours},
        {"MaintTotDays", &G::MaintTotDays},
        {"MaintPdfName", &G::MaintPdfName},
        {"MaintDsiplayPdf", &G::MaintDsiplayPdf},
        {"LubeOpMins", &G::LubeOpMins},
        {"LubeTotMins", &G::LubeTotMins},
        {"LubeDistM", &G::LubeDistM},
        {"LubePulsSecs", &G::LubePulsSecs},
        {"ModalG53", &G::ModalG53},
        {"MistNozzles", &G::MistNozzles},
    };
    return entries;
}

// Joins several lambdas into one overload set for std::visit. Member pointers of different types
// do not convert into each other, so exactly one lambda fits each alternative, and a Field type
// without a lambda fails to compile.
template <class... F> struct Visitor : F... {
    using F::operator()...;
};
// Lets Visitor{...} deduce the lambda types, which cannot be written out.
template <class... F> Visitor(F...) -> Visitor<F...>;

// The foundation's macro and icon folder functions read and set the folders
// of the global record through this.
class GlobalFolderSettings final : public FolderSettings {
public:
    std::string GetMacroDir() const override { return TheGeneralSettings()->MacroDir; }
    void SetMacroDir(const std::string& dir) override
    {
        // The change goes through the store's edit function, not straight into the record that the
        // getter reads.
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = dir; });
    }
    std::string GetIconDir() const override { return TheGeneralSettings()->IconDir; }
    void SetIconDir(const std::string& dir) override
    {
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.IconDir = dir; });
    }
};

// Folders are kept relative to the parameter folder when they lie in or near it.
std::string NormalisedFolder(const std::string& folder, const char* fallback)
{
    // An empty setting takes the fallback name first, so it is made relative in the same way as a
    // folder that was set.
    return Utils::MakeConfigRelativePath(folder.empty() ? std::string(fallback) : folder);
}

} // namespace

void RegisterGlobalFolders()
{
    // Static, because SetActive is given its address and the object has to outlive this call.
    static GlobalFolderSettings folders;
    static std::once_flag once;
    // Repeated or concurrent calls register the folders only once.
    std::call_once(once, [] { FolderSettings::SetActive(&folders); });
}

void GeneralSettings::SetApplicationTexts(const std::string& version, const std::string& name)
{
    // One lock covers both texts, so Save cannot pair a new version with an old name.
    std::lock_guard<std::mutex> lock(AppTextMutex());
    appVersion = version;
    appName = name;
}

std::string GeneralSettings::ApplicationVersion()
{
    // The copy to return is made while the lock is held, so the caller's string is independent of
    // later changes.
    std::lock_guard<std::mutex> lock(AppTextMutex());
    return appVersion;
}

void GeneralSettings::Validate()
{
    // Written as "not below" so that a NaN passes unchanged.
    if (ThcDivider < 1)
        ThcDivider = 1;
    // The maximum gives way, not the minimum: 120 and 100 become 120 and 120.
    if (ThcMinVolt > ThcMaxVolt)
        ThcMaxVolt = ThcMinVolt;
    if (ThcJogSpeed < 1)
        ThcJogSpeed = 1;
}

void GeneralSettings::Save(ParaFile& file, bool withControllerAdr)
{
    // Corrects the record itself, not just the text written, so a caller may find its values
    // changed after saving.
    Validate();
    for (const Entry& e : Entries()) {
        const std::string key = e.key;
        // The lambda matching the held type runs. For a member pointer, this->*m reaches that
        // member of this record.
        std::visit(Visitor{
                       [&](std::string GeneralSettings::*m) { Parameters::SetString(file, key, this->*m); },
                       [&](int32_t GeneralSettings::*m) { Parameters::SetInt(file, key, this->*m); },
                       [&](bool GeneralSettings::*m) { Parameters::SetBool(file, key, this->*m); },
                       [&](double GeneralSettings::*m) { Parameters::SetDouble(file, key, this->*m); },
                       [&](Marker marker) {
                           switch (marker) {
                           case Marker::Version: {
                               // Held over both writes, so that version and name in the file
                               // belong together.
                               std::lock_guard<std::mutex> lock(AppTextMutex());
                               Parameters::SetString(file, "Version", appVersion);
                               Parameters::SetString(file, "AppName", appName);
                               break;
                           }
                           case Marker::ControllerAdr:
                               // Without the flag the address is left out, and Load has the same
                               // switch to leave the member as it is.
                               if (withControllerAdr)
                                   Parameters::SetString(file, "ControllerAdr", ControllerAdr);
                               break;
                           case Marker::AtcKeepout:
                               // Minimum and maximum alternate for the indices 0 to 2, giving six
                               // values in a fixed order.
                               for (int i = 0; i < 3; ++i) {
                                   Parameters::SetIndexedDouble(file, "AtcKeepoutMin", i, AtcKeepoutMin[i]);
                                   Parameters::SetIndexedDouble(file, "AtcKeepoutMax", i, AtcKeepoutMax[i]);
                               }
                               break;
                           }
                       },
                   },
                   e.field);
    }
}

void GeneralSettings::Load(ParaFile& file, bool withControllerAdr)
{
    // Noted up front, because after the loop the member alone does not tell whether the file had
    // the key.
    const bool hadRestore2 = file.FindKey("RestoreTransformation2") >= 0;
    // The replacements of F and S only stay on when they are permanent.
    Parameters::GetBool(file, "ReplacePerm", ReplacePerm);
    // ReplacePerm is read ahead of this loop because DoReplaceF and DoReplaceS stand before it in
    // the table, and the test below needs its value from the file.
    for (const Entry& e : Entries()) {
        const std::string key = e.key;
        if (!ReplacePerm && (key == "DoReplaceF" || key == "DoReplaceS"))
            continue;
        std::visit(Visitor{
                       [&](std::string GeneralSettings::*m) { Parameters::GetString(file, key, this->*m); },
                       [&](int32_t GeneralSettings::*m) { Parameters::GetInt(file, key, this->*m); },
                       [&](bool GeneralSettings::*m) { Parameters::GetBool(file, key, this->*m); },
                       [&](double GeneralSettings::*m) { Parameters::GetDouble(file, key, this->*m); },
                       [&](Marker marker) {
                           // There is no branch for Version: the version and name in the file are
                           // not taken over, and the next Save writes those of the running
                           // program.
                           if (marker == Marker::ControllerAdr && withControllerAdr)
                               Parameters::GetString(file, "ControllerAdr", ControllerAdr);
                           if (marker == Marker::AtcKeepout)
                               for (int i = 0; i < 3; ++i) {
                                   Parameters::GetIndexedDouble(file, "AtcKeepoutMin", i, AtcKeepoutMin[i]);
                                   Parameters::GetIndexedDouble(file, "AtcKeepoutMax", i, AtcKeepoutMax[i]);
                               }
                       },
                   },
                   e.field);
    }
    // Skipping the keys leaves the values the record had before, so they are cleared here. A file
    // with DoReplaceF on and ReplacePerm off therefore loads with both replacements off.
    if (!ReplacePerm) {
        DoReplaceF = false;
        DoReplaceS = false;
    }
    // Done after the loop, so that a folder from the file and one already in the record are
    // treated alike. An empty MacroDir becomes "macros".
    MacroDir = NormalisedFolder(MacroDir, "macros");
    IconDir = NormalisedFolder(IconDir, "icons");
    // A file without this key gets 1, whatever the record held before.
    if (!hadRestore2)
        RestoreTransformation2 = 1;
    // Comes last, so that it sees the final values: a file may hold a divider of 0 or a minimum
    // voltage above the maximum.
    Validate();
}
