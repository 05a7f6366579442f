#pragma once

#include "driver/FirmwareFile.h"
#include "driver/ModuleInfoRecord.h"
#include "foundation/JobPump.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class Clock;
class DoriVozevu;
class FirmwareTarget;
class ProgressDialog;
class wxButton;
class wxStaticText;
class wxTextCtrl;

// "Firmware Update": proposes the newest matching file of the update folder,
// checks it and writes it into one module. The transfer runs on a worker; the
// dialog's timer keeps the progress shown. Ends with kUpdated after success.
class KivUpdate : public wxDialog {
public:
    static constexpr int kUpdated = 4;
    // The module end of a transfer for a module handle.
    using TargetFactory = std::function<std::unique_ptr<FirmwareTarget>(uint32_t handle)>;

    KivUpdate(wxWindow* parent, wxWindowID id, Clock& clock, std::string updateFolder, TargetFactory targets);
    ~KivUpdate() override;

    static TargetFactory DriverTargets(DoriVozevu& driver);

    // Before showing: the module to update.
    void SetModuleRecord(const ModuleInfoRecord& record) { m_record = record; }
    // Identity and file proposal, as when the dialog starts.
    void Prepare();

    // Timer period: progress, and the end of a finished transfer.
    void Pump();
    bool IsTransferring() const { return m_transferring; }
    void WaitForTransfer() { m_pump.Wait(); }

    wxTextCtrl* FileField() const { return m_file; }
    wxButton* UpdateButton() const { return m_update; }
    wxButton* BrowseButton() const { return m_browse; }
    wxStaticText* InfoText() const { return m_info; }
    // Seeds of the key blocks; tests fix it.
    void SetSeedSource(std::function<uint32_t()> seeds) { m_seeds = std::move(seeds); }

private:
    void OnUpdate();
    void OnBrowse();
    void UpdateEnabled();
    void Finished(FirmwareError error);

    Clock& m_clock;
    std::string m_folder;
    TargetFactory m_targets;
    std::function<uint32_t()> m_seeds;
    ModuleInfoRecord m_record;
    bool m_fileChosen = false;
    std::string m_prefix;

    JobPump m_pump;
    wxTimer m_timer;
    std::atomic<uint32_t> m_progress{0};
    bool m_transferring = false;
    ProgressDialog* m_progressDialog = nullptr;

    wxStaticText* m_info = nullptr;
    wxTextCtrl* m_file = nullptr;
    wxButton* m_browse = nullptr;
    wxButton* m_update = nullptr;
};
