#pragma once

#include "driver/HardwareSelection.h"
#include "driver/gui/KivUpdate.h"
#include "foundation/JobPump.h"
#include "foundation/MacAddress.h"
#include "io/HardwareApply.h"
#include "realmachine/EstopProbe.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

class Clock;
class IoMapping;
class ModuleDirectory;
class ParaFile;
class SettingsStore;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxStaticText;

// "Select Controller Hardware": scans the network for free modules and builds
// the ordered list of modules the machine uses, the primary axis controller
// first. The scan and every module open/close run on a worker. Save applies the list (a new primary
// module only after a passed E-stop test); Cancel puts back what the files hold.
class HardwareDialog : public wxDialog {
public:
    struct Services {
        ModuleDirectory& modules;
        IoMapping& mapping;
        SettingsStore& store;
        ParaFile& parameterFile;
        ParaFile& mappingFile;
        Clock& clock;
        std::string updateFolder;
        KivUpdate::TargetFactory firmwareTargets;
        // The E-stop pin of the primary module, once the new list is open.
        std::function<EstopProbe()> estopProbe;
        // Runs the test dialog of a testable module (kinds 5, 6 and 9).
        std::function<void(wxWindow* parent, uint32_t handle, int kind)> testModule;
    };

    HardwareDialog(wxWindow* parent, wxWindowID id, Services services);
    ~HardwareDialog() override;

    // Shows the dialog and applies or restores; true when a new choice was
    // applied (IsSaved tells whether both files were written).
    bool ShowAndApply();
    bool IsPrimaryChanged() const { return m_apply.PrimaryChanged(); }
    // False when the choice applied could not be written (the operator was told).
    bool IsSaved() const { return m_saved; }

    // Timer period: finishes a scan.
    void Pump();
    // Waits for the scan or the module call running on the worker.
    void WaitForScan() { m_pump.Wait(); }
    bool IsScanning() const { return m_scanning; }

    const HardwareSelection& Selection() const { return m_selection; }
    wxListBox* DetectedList() const { return m_detectedList; }
    wxListBox* ConnectedList() const { return m_connectedList; }
    wxStaticText* StatusLine() const { return m_status; }
    wxCheckBox* DemoBox() const { return m_demo; }
    wxButton* Button(const char* name) const;

private:
    void FillConnectedList();
    void StartScan(bool warnWhenEmpty);
    void ScanDone(const std::vector<ModuleInfoRecord>& found, bool warnWhenEmpty);
    void ShowLists();
    void UpdateButtons();
    void OnIdentify();
    void OnTest();
    void OnUpdate();
    void OnRename();
    void OnConnect();
    void OnDisconnect();
    bool RunEstopTest();
    // Runs a blocking network call on the worker while a local event loop
    // keeps the windows painted and answering (but disabled); returns its result.
    template <typename Work> std::invoke_result_t<Work> AwaitWorker(Work work);
    bool OpenModule(uint32_t handle);
    void CloseModule(uint32_t handle);
    std::string Label(const ModuleInfoRecord& record) const;
    int KindOf(const ModuleInfoRecord& record, std::string* required = nullptr) const;

    Services m_services;
    HardwareSelection m_selection;
    HardwareApply m_apply;
    bool m_saved = false;
    bool m_validAtOpen = false;
    JobPump m_pump;
    wxTimer m_timer;
    wxTimer m_identifyTimer;
    uint32_t m_identifyHandle = 0;
    bool m_scanning = false;
    bool m_scanHadKeyboard = false;

    wxListBox* m_detectedList = nullptr;
    wxListBox* m_connectedList = nullptr;
    wxStaticText* m_status = nullptr;
    wxCheckBox* m_demo = nullptr;
};
