#pragma once

#include <functional>
#include <string>

class wxWindow;

// Where File > Open gets the program's path: the open dialog by default; a
// test puts its own answer in (the toolkit's file dialog cannot be scripted).
class ProgramFileChooser {
public:
    // The chosen file's full path, "" when the operator cancelled; folder is
    // the one to start in ("" for the dialog's own choice).
    using Choose = std::function<std::string(wxWindow& parent, const std::string& folder)>;

    // "Select NC program file" with the NC wildcard; the file must exist.
    static std::string ShowDialog(wxWindow& parent, const std::string& folder);
};
