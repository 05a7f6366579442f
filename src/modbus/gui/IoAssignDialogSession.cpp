/*
 * Forwards the session calls to one dialog created in the constructor. The dialog holds the range,
 * so SetRange has to come before an edit and HasRange and GetRange read what that same dialog
 * holds afterwards.
 */
#include "modbus/gui/IoAssignDialogSession.h"

#include <utility>

IoAssignDialogSession::IoAssignDialogSession(wxWindow* parent, IoAssignDialog::Services services)
    : m_dialog(new IoAssignDialog(parent, std::move(services)))
{}

IoAssignDialogSession::~IoAssignDialogSession()
{
    // wxWidgets frees top-level windows through Destroy, which can put off the deletion until
    // pending events are handled.
    m_dialog->Destroy();
}

void IoAssignDialogSession::SetRange(bool hasRange, double valueMin, double valueMax, int regMin, int regMax)
{
    m_dialog->SetRange(hasRange, valueMin, valueMax, regMin, regMax);
}

bool IoAssignDialogSession::EditInput(bool isNew, int& number, IoPin& pin, std::string& name, bool& invert)
{
    return m_dialog->EditInput(isNew, number, pin, name, invert);
}

bool IoAssignDialogSession::EditOutput(bool isNew, int& number, IoPin& pin, std::string& name, int32_t safetyLevel)
{
    return m_dialog->EditOutput(isNew, number, pin, name, safetyLevel);
}

bool IoAssignDialogSession::HasRange() const
{
    return m_dialog->HasRange();
}

void IoAssignDialogSession::GetRange(double& valueMin, double& valueMax, int& regMin, int& regMax) const
{
    m_dialog->GetRange(valueMin, valueMax, regMin, regMax);
}
