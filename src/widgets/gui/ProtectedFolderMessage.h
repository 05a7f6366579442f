#pragma once

#include <string>

class wxWindow;

// Tells the operator a program is not written at file because it lies in the
// macro or the parameter folder, and which dialog and right change those
// files; logged with who refused it. False, and nothing shown, anywhere else.
bool RefuseGuardedFolder(wxWindow* parent, const std::string& file, const char* who);
