#pragma once

#include "mainwindow/ProgramSession.h"

#include <string>

class TextControl;
class wxWindow;

// The DIN/ISO pre-filter of a program load: a program exported for this
// controller by the CAM system is converted (after the operator chose how its
// F and S words are rewritten) and the converted copy is loaded instead.
class DinIsoPreFilter {
public:
    // Asks the operator now (GUI thread); the conversion it returns runs on
    // the load worker. None when the program is read as it stands.
    // besideAllowed: false where the program's folder must not take the copy.
    static ProgramSession::Conversion Prepare(wxWindow* parent, const std::string& path, bool besideAllowed = true);
    // After a load (load worker): an NCP program is checked line by line into
    // a check file beside it; the report for the operator, empty for other programs.
    static std::string CheckNcp(const std::string& path, const TextControl& loaded);
};
