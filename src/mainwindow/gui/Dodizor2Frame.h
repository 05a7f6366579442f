#pragma once

#include "mainwindow/gui/WxGuiWidgets.h"

#include <functional>
#include <memory>
#include <string>

#include <wx/frame.h>

class GUI_Handler;
class PrgExecState;
class wxBoxSizer;
class wxFlexGridSizer;
class wxNotebook;
class wxPanel;
class wxSizer;
class wxStatusBar;

// The main window: four notebook pages, the state and value displays and the
// status bar. Controls carry their "ID_…" window names; GUI_Handler reaches
// every copy of a control through its role key.
class Dodizor2Frame : public wxFrame {
public:
    // rights: silent check of a right id for the current user; none denies.
    explicit Dodizor2Frame(wxWindow* parent, std::function<bool(int)> rights = {});
    ~Dodizor2Frame() override;

    GUI_Handler& Handler() { return *m_handler; }
    PrgExecState& ExecState() { return *m_execState; }
    wxNotebook* Notebook() { return m_notebook; }
    // The status bar field 4 summary of the modal state.
    void ShowModalStatus(const std::function<bool(int bit)>& modeBit);

private:
    void BuildProgramPage(wxPanel* page);
    void BuildJogPage(wxPanel* page);
    void BuildDiagnosticsPage(wxPanel* page);
    void BuildCustomPage(wxPanel* page);
    // The "Coordinates", "Status" and "Messages" groups every page repeats.
    wxSizer* CoordinatesGroup(wxWindow* parent, const char* zeroId, const char* choiceId, const char* g49Id,
                              const char* thcId, wxWindow* extra = nullptr);
    wxSizer* StatusGroup(wxWindow* parent, const char* pictureId, const char* alarm1Id, const char* alarm2Id);
    wxSizer* MessagesGroup(wxWindow* parent, const char* listId, const wxSize& minSize);
    void RegisterWithHandler();
    void EnableWhereImplemented();

    WxGuiWidgets m_widgets;
    std::unique_ptr<GUI_Handler> m_handler;
    std::unique_ptr<PrgExecState> m_execState;
    wxNotebook* m_notebook = nullptr;
    wxStatusBar* m_statusBar = nullptr;
};
