#include "mainwindow/gui/Dodizor2Frame.h"

#include <wx/panel.h>

Dodizor2Frame::Dodizor2Frame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Dodizor2", wxDefaultPosition, wxSize(1024, 768))
{
    new wxPanel(this, wxID_ANY);
}
