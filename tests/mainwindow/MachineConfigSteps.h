#pragma once

#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "parameters/ParaFile.h"
#include "parameters/TableFiles.h"
#include "support/ParkedFile.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/ModalDialogScript.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Machine... and OK as the operator does it, every question that follows
// answered with OK; edit works on the dialog before OK.
// `changes`: the save stores something new, so the backup advice follows it.
inline void SaveMachineConfiguration(Dodizor2Frame& frame, std::function<void(wxDialog&)> edit = {},
                                     bool changes = true)
{
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Expect(title, [edit](wxDialog& dialog) {
        if (edit)
            edit(dialog);
        GuiAct::Press(dialog, wxID_OK);
    });
    Dialogs().Answer("Save Configuration", wxID_OK);
    if (changes)
        Dialogs().Answer("Important", wxID_OK);
    wxCommandEvent saved(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::ConfigMachine));
    frame.ProcessWindowEvent(saved);
}

// The parameter, mapping and variable tables in a folder of the test's own
// while it runs.
class PrivateTables {
public:
    PrivateTables()
    {
        EXPECT_TRUE(m_folder.Create("dz_tables_"));
        for (ParaFile* file : {&ParameterTableFile, &MappingTableFile, &VariableTableFile}) {
            m_before.push_back({file, file->GetName()});
            const std::string path = m_folder.Path() + "/" + std::to_string(reinterpret_cast<uintptr_t>(file));
            std::ofstream(path) << "";
            EXPECT_TRUE(file->Open(path));
        }
    }
    ~PrivateTables()
    {
        for (const auto& [file, path] : m_before) {
            if (!path.empty())
                file->Open(path);
            else
                ParkFile(*file, std::to_string(reinterpret_cast<uintptr_t>(file)));
        }
    }

private:
    TempFolder m_folder;
    std::vector<std::pair<ParaFile*, std::string>> m_before;
};
