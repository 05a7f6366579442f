#pragma once

#include <limits>
#include <string>

class wxTextCtrl;

// One value field of an operator question.
struct AskMsgField {
    std::string label;
    wxTextCtrl* control = nullptr; // belongs to the dialog
    double value = 0;
    double minimum = -std::numeric_limits<double>::max();
    double maximum = std::numeric_limits<double>::max();
    bool wholeNumber = false;
};
