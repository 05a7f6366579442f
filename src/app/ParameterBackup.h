#pragma once

#include "coordinates/PitchCompensationSection.h"
#include "import/ImportFilterSection.h"
#include "modbus/ModbusArchiveSection.h"
#include "parameters/FirstStart.h"
#include "parameters/GuiParametersSection.h"
#include "parameters/ParameterArchive.h"
#include "parameters/StandardArchiveSections.h"

#include <functional>
#include <string>
#include <utility>

class AppContext;
class Parameters;

// The parameter archive of the running program with every group bound to
// the context's live tables and the process's table files: the start-up
// configuration, the first start and the settings import and export. The
// Modbus group goes through the context's live model.
class ParameterBackup {
public:
    // variables: the stored # variables the "UserVariables" group carries.
    ParameterBackup(AppContext& context, Parameters& variables);
    ParameterBackup(const ParameterBackup&) = delete;
    ParameterBackup& operator=(const ParameterBackup&) = delete;

    ParameterArchive& Archive() { return m_archive; }
    // The GUI record takes part only while the main window uses it: a first
    // start runs before the window and leaves the GUI settings alone.
    void IncludeGuiSettings(bool include);

    // The switch of the Modbus exchange on the active back-end, turned off
    // while an import loads the Modbus model; none (the default) switches nothing.
    void BindModbusExchange(ModbusExchangeOff::Switch exchange) { m_modbusExchange = std::move(exchange); }

    // The live hot keys, I/O mapping and logic reread their tables after an
    // import; empty functions (the default) leave them to the next start.
    void BindLiveTables(std::function<void()> hotkeys, std::function<void()> ioMapping, std::function<void()> logic)
    {
        m_standard.SetReloads(std::move(hotkeys), std::move(ioMapping), std::move(logic));
    }

    // The live hot-key table reads an imported section itself; without it
    // (or when it declines) the section is copied into the table file.
    void BindHotkeyImport(TableCopySection::Take take) { m_standard.SetHotkeyImport(std::move(take)); }

    // Offers the predefined sets and imports the chosen one; false when
    // nothing was chosen or it could not be read.
    // shippedSets: the program's own folder of predefined sets ("" for none).
    [[nodiscard]] bool RunFirstStart(FirstStart::Chooser choose, const std::string& shippedSets = {});
    const std::string& FirstStartArchive() const { return m_firstStartArchive; }

private:
    ParameterArchive m_archive;
    StandardArchiveSections m_standard;
    PitchCompensationSection m_pitch;
    ImportFilterSection m_importFilter;
    GuiParametersSection m_gui;
    ModbusExchangeOff::Switch m_modbusExchange;
    ModbusArchiveSection m_modbus;
    std::string m_firstStartArchive;
};
