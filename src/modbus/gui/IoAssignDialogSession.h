/*
 * Puts the assignment dialog behind the IoAssignSession interface, so a caller can run edits and
 * pass ranges without handling the window itself.
 */
#pragma once

#include "io/IoAssignSession.h"
#include "modbus/gui/IoAssignDialog.h"

class wxWindow;

// One assignment dialog, shown modally as often as the caller asks and
// destroyed with the session.
class IoAssignDialogSession : public IoAssignSession {
public:
    IoAssignDialogSession(wxWindow* parent, IoAssignDialog::Services services);
    ~IoAssignDialogSession() override;
    // A copy would share the dialog pointer, and both destructors would call Destroy on the same
    // window.
    IoAssignDialogSession(const IoAssignDialogSession&) = delete;
    IoAssignDialogSession& operator=(const IoAssignDialogSession&) = delete;

    void SetRange(bool hasRange, double valueMin, double valueMax, int regMin, int regMax) override;
    bool EditInput(bool isNew, int& number, IoPin& pin, std::string& name, bool& invert) override;
    bool EditOutput(bool isNew, int& number, IoPin& pin, std::string& name, int32_t safetyLevel) override;
    bool HasRange() const override;
    void GetRange(double& valueMin, double& valueMax, int& regMin, int& regMax) const override;

private:
    // Owned; set once in the constructor and valid until the destructor.
    IoAssignDialog* m_dialog;
};
