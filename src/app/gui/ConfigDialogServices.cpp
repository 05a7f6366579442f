/*
 * Fills a binding with callbacks that connect the configuration dialogs to the live hardware and
 * the language loader. Nothing is bound while it is built: the callbacks capture references and
 * look up the mapping, devices and catalogs only when they are called.
 */
#include "app/gui/ConfigDialogServices.h"

#include "app/MachineHardware.h"
#include "app/gui/LanguageLoader.h"
#include "config/gui/ConfigDialog.h"
#include "foundation/LogMessage.h"
#include "modbus/Modbus.h"
#include "parameters/TableFiles.h"
#include "settings/gui/AxisOptionsDialog.h"

ConfigDialogBinding ConfigDialogServices::Make(MachineHardware& hardware, LanguageLoader& language)
{
    ConfigDialogBinding binding;
    binding.bind = [&hardware, &language](ConfigDialog& dialog) {
        dialog.BindIo(IoAssignDialog::Services{hardware.Mapping(), &hardware.ModbusDevices(), &hardware.Logic(),
                                               &hardware.Driver()});
        // The program's own English is a choice beside the catalogs, as at the first start.
        dialog.BindLanguages(language.Catalogs().ListChoices().names, [&language](const std::string& name) {
            // A failed load only leaves a warning in the log; the dialog gets no result back.
            if (!language.Load(name))
                LogMessage(LogAlways | LogWarning, "language %s could not be loaded", name.c_str());
        });
        // The mode is asked for by row at each call, so no copy is kept here.
        dialog.BindStepModes([&hardware](int row) { return hardware.ModbusDevices().GetAxisStepMode(row); });
    };
    binding.bindAxisOptions = [&hardware](AxisOptionsDialog& options) {
        options.BindModbus(hardware.Mapping(), hardware.ModbusDevices(), ModbusTableFile);
    };
    binding.writeMapping = [&hardware](ParaFile& file, const GeneralSettings& settings) {
        return hardware.Mapping().WriteToFile(file, true, settings);
    };
    return binding;
}
