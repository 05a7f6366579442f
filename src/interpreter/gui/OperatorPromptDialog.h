#pragma once

#include "interpreter/OperatorPrompt.h"

class wxWindow;

// Shows the prompt of a running program modally: a message box for a
// confirmation, the question dialog with its fields for numbers. GUI thread.
class OperatorPromptDialog {
public:
    static OperatorPrompt::Reply Show(wxWindow* parent, const OperatorPrompt& prompt);

private:
    static OperatorPrompt::Reply ShowMessage(wxWindow* parent, const OperatorPrompt& prompt);
    static OperatorPrompt::Reply ShowFields(wxWindow* parent, const OperatorPrompt& prompt);
};
