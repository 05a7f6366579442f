#pragma once

#include <wx/frame.h>

// The main window. For now only the empty frame that the application opens.
class Dodizor2Frame : public wxFrame {
public:
    explicit Dodizor2Frame(wxWindow* parent);
};
