#include "parameters/GuiParametersSection.h"

#include "parameters/GuiParameters.h"

void GuiParametersSection::Export(ParaFile& archive, bool /*withModules*/)
{
    // The export writes the archive whole at its end and tells a failure there.
    static_cast<void>(m_gui.Save(archive));
}

bool GuiParametersSection::Import(ParaFile& body, bool /*withModules*/)
{
    m_gui.Load(body);
    return m_gui.Save(m_gui.GetSettingsFile());
}
