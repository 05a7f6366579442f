/*
 * Wires the groups of the parameter archive to the sections that carry them. The sections are
 * members registered by pointer, which is why the object cannot be copied. The first start runs on
 * this same archive, so it imports through the same wiring.
 */
#include "app/ParameterBackup.h"

#include "app/AppContext.h"
#include "parameters/ParameterSections.h"
#include "parameters/TableFiles.h"

namespace PS = ParameterSections;

ParameterBackup::ParameterBackup(AppContext& context, Parameters& variables)
    : m_standard(context.Settings(), context.Tools(), variables), m_pitch(SpindleMappingFile),
      m_importFilter(GuiSettingsFile), m_gui(context.Gui()),
      m_modbus(context.ModbusModel(), ModbusTableFile, [this](bool on) {
          // Tested at each call, because the switch is bound only after construction.
          if (m_modbusExchange)
              m_modbusExchange(on);
      })
{
    m_standard.RegisterWith(m_archive);
    // Over the line-for-line copy: an import must reach the live model.
    m_archive.Register(PS::Modbus, &m_modbus);
    m_archive.Register(PS::PitchCompensation, &m_pitch);
    m_archive.Register(PS::ImportFilter, &m_importFilter);
}

void ParameterBackup::IncludeGuiSettings(bool include)
{
    m_archive.Register(PS::GuiParameters, include ? &m_gui : nullptr);
}

bool ParameterBackup::RunFirstStart(FirstStart::Chooser choose, const std::string& shippedSets)
{
    FirstStart step(m_archive, std::move(choose), shippedSets);
    const bool imported = step.Run();
    // Kept whether or not the import succeeded.
    m_firstStartArchive = step.GetConfigPath();
    return imported;
}
