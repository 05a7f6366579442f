/*
 * Wires the section objects into one archive when constructed, so that callers only need
 * Archive(). The sections work on the program's shared settings, tool table and GUI record.
 */
#include "mainwindow/gui/ArchiveOwners.h"

#include "interpreter/MachineState.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParameterSections.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

ArchiveOwners::ArchiveOwners(MachineState& variables)
    : m_standard(TheSettingsStore(), TheToolTable(), variables), m_gui(TheGuiParameters()), m_pitch(SpindleMappingFile)
{
    m_standard.RegisterWith(m_archive);
    // The archive gets addresses of members, so the sections must exist as long as it does;
    // m_archive is declared last and is therefore destroyed first.
    m_archive.Register(ParameterSections::GuiParameters, &m_gui);
    m_archive.Register(ParameterSections::PitchCompensation, &m_pitch);
    // Only an explicit Yes accepts the path, and No is the preselected button.
    m_archive.SetPathQuestion([](const std::string& key, const std::string& path) {
        return wxMessageBox(wxString::Format(_("The archive sets %s to\n%s\nDo you want to take this program?"),
                                             wxString::FromUTF8(key), wxString::FromUTF8(path)),
                            _("Import settings"), wxYES_NO | wxNO_DEFAULT | wxCENTRE) == wxYES;
    });
}
