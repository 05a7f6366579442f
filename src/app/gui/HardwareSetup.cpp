/*
 * Gathers what the hardware dialog works on, runs the dialog and reports whether the primary
 * module changed. Show builds a fresh set of services for each dialog and turns the dialog's final
 * state into a log line and a result. The services call back into this object and the driver, so
 * both must outlive their use.
 */
#include "app/gui/HardwareSetup.h"

#include "app/MachineHardware.h"
#include "driver/ModuleKind.h"
#include "foundation/LogMessage.h"
#include "handwheel/HandsetTestModule.h"
#include "handwheel/gui/TestDravel3Dialog.h"
#include "handwheel/gui/TestDravel4Dialog.h"
#include "io/gui/TestIoExtDialog.h"

HardwareSetup::HardwareSetup(MachineHardware& hardware, SettingsStore& store, Files files, Clock& clock)
    : m_hardware(hardware), m_store(store), m_files(std::move(files)), m_clock(clock)
{}

HardwareDialog::Services HardwareSetup::Services()
{
    // The callback below captures the driver object through this reference, so it stays usable
    // after Services has returned.
    DoriVozevu& driver = m_hardware.Driver();
    return HardwareDialog::Services{
        m_hardware.Directory(),
        m_hardware.Mapping(),
        m_store,
        m_files.parameters,
        m_files.mapping,
        m_clock,
        m_files.firmwareFolder,
        KivUpdate::DriverTargets(driver),
        [this] { return m_hardware.PrimaryEstopProbe(); },
        [&driver](wxWindow* parent, uint32_t handle, int kind) {
            // The module kind picks the test dialog; any other kind opens nothing.
            switch (kind) {
            case MODULE_HANDSET_1:
                TestDravel3Dialog(parent).ShowForModule(HandsetTestModule::FromDriver(driver, handle));
                break;
            case MODULE_HANDSET_2:
                TestDravel4Dialog(parent).ShowForModule(HandsetTestModule::FromDriver(driver, handle));
                break;
            case MODULE_IO_EXTENSION:
                TestIoExtDialog(parent).ShowForModule(TestIoExtDialog::DriverModule(driver, handle));
                break;
            default:
                break;
            }
        }};
}

bool HardwareSetup::Show(wxWindow* parent)
{
    HardwareDialog dialog(parent, wxID_ANY, Services());
    const bool applied = dialog.ShowAndApply();
    // False both when nothing was applied and when the choice was applied with the same primary
    // module.
    const bool changed = applied && dialog.IsPrimaryChanged();
    // Applied but unsaved with a new primary, this logs "hardware set-up: applied but not saved,
    // new primary module".
    LogMessage(LogAlways | LogMessageLevel, "hardware set-up: %s%s%s", applied ? "applied" : "not applied",
               applied && !dialog.IsSaved() ? " but not saved" : "", changed ? ", new primary module" : "");
    return changed;
}
