/*
 * Wraps a modal run in saved window geometry: ShowModal restores it, runs the dialog and stores it
 * again whatever the result. A dialog with NoWindowId skips both steps and keeps the place it was
 * given.
 */
#include "widgets/gui/BaseDialog.h"

#include "parameters/GuiParameters.h"
#include "widgets/gui/WxDisplayLayout.h"
#include "widgets/gui/WxWindowPlacement.h"

BaseDialog::BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title, int windowId, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style), m_windowId(windowId)
{
    // Validators on fields inside panels take part in the transfers too.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    SetEscapeId(wxID_ANY);
    WxDisplayLayout::BindIfNone(TheGuiParameters());
}

void BaseDialog::RestoreGeometry()
{
    if (m_windowId == NoWindowId)
        return;
    WxWindowPlacement placement(*this);
    // A dialog of fixed size takes back its position only, although StoreGeometry writes the size
    // as well.
    if (HasFlag(wxRESIZE_BORDER))
        TheGuiParameters().LoadWindowPosAndSize(placement, m_windowId);
    else
        TheGuiParameters().LoadWindowPos(placement, m_windowId);
}

void BaseDialog::StoreGeometry()
{
    if (m_windowId == NoWindowId)
        return;
    WxWindowPlacement placement(*this);
    TheGuiParameters().SaveWindowPosAndSize(placement, m_windowId);
}

int BaseDialog::ShowModal()
{
    RestoreGeometry();
    const int result = wxDialog::ShowModal();
    StoreGeometry();
    return result;
}
