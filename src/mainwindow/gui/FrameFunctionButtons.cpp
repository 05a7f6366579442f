#include "mainwindow/gui/FrameFunctionButtons.h"

#include "foundation/LogMessage.h"
#include "hotkeys/Hotkeys.h"
#include "mainwindow/GUI_Handler.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/window.h>

namespace {

// The Program page's and the Jog/Setup page's copy of each button.
const char* const ButtonNames[FrameFunctionButtons::Count][2] = {
    {"ID_BUTTON16", "ID_BUTTON19"}, {"ID_BUTTON17", "ID_BUTTON20"}, {"ID_BUTTON18", "ID_BUTTON21"}};
const int ButtonKeys[FrameFunctionButtons::Count] = {GUI_Handler::KeyFunction1, GUI_Handler::KeyFunction2,
                                                     GUI_Handler::KeyFunction3};

} // namespace

FrameFunctionButtons::FrameFunctionButtons(wxWindow& root, GUI_Handler& handler, Hotkeys& table,
                                           std::function<void()> openMdi)
    : m_root(root), m_handler(handler), m_table(table)
{
    for (int b = 0; b < Count; ++b)
        for (const char* name : ButtonNames[b])
            if (wxWindow* w = wxWindow::FindWindowByName(name, &root)) {
                w->Enable();
                w->Bind(wxEVT_BUTTON, [this, b](wxCommandEvent&) {
                    LogMessage(19, "UserAction: FunctionButton %d", b + 1);
                    m_table.DispatchFunctionButton(b + 1, true);
                });
            }
    if (wxWindow* mdi = wxWindow::FindWindowByName("ID_BUTTON4", &root))
        mdi->Bind(wxEVT_BUTTON, [openMdi = std::move(openMdi)](wxCommandEvent&) {
            LogMessage(19, "UserAction: OpenMdi");
            openMdi();
        });
}

void FrameFunctionButtons::Update()
{
    for (int b = 0; b < Count; ++b)
        UpdateButton(b);
    // Shown or hidden buttons change the pages' button columns.
    m_root.Layout();
    for (wxWindow* page :
         {wxWindow::FindWindowByName("ID_PANEL2", &m_root), wxWindow::FindWindowByName("ID_PANEL3", &m_root)})
        if (page)
            page->Layout();
}

void FrameFunctionButtons::UpdateButton(int button)
{
    const int action = m_table.FindFunctionButtonAction(button + 1);
    if (action < 0) {
        m_handler.ShowControls(ButtonKeys[button], false, "");
        return;
    }
    // A user macro is shown by its title, any other action by its name, both
    // as the table holds them: the names are in the operator's language already.
    m_handler.ShowControls(ButtonKeys[button], true, m_table.GetActionLabel(action));
}

void FrameFunctionButtons::ApplyRights(const std::function<bool(int)>& right)
{
    if (wxWindow* mdi = wxWindow::FindWindowByName("ID_BUTTON4", &m_root))
        mdi->Enable(right && right(RightOpenMdi));
}
