#pragma once

#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "support/gui/GuiTest.h"
#include "support/gui/ModalDialogScript.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include <functional>
#include <string>

// Machine... and OK as the operator does it, every question that follows
// answered with OK; edit works on the dialog before OK.
inline void SaveMachineConfiguration(Dodizor2Frame& frame, std::function<void(wxDialog&)> edit = {})
{
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Expect(title, [edit](wxDialog& dialog) {
        if (edit)
            edit(dialog);
        GuiAct::Press(dialog, wxID_OK);
    });
    Dialogs().Answer("Save Configuration", wxID_OK);
    Dialogs().Answer("Important", wxID_OK);
    wxCommandEvent saved(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::ConfigMachine));
    frame.ProcessWindowEvent(saved);
}
