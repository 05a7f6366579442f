#pragma once

#include <string>

class wxWindow;

// Asks where the program of a drawing goes when its own folder takes no new
// file: a save dialog in the home folder, named as the program would have
// been beside the drawing (program: that path, when not the drawing's name
// with ".nc"). Asks again after a path in the macro or parameter folder.
// Empty when the operator cancelled.
std::string ChooseProgramPathDialog(wxWindow* parent, const std::string& drawing, const std::string& program = {});
