/*
 * Connects the main window's machine buttons to two runners: m_functions for M functions, THC and
 * tool changes, m_commands for homing and user macros. The constructor creates the runners, then
 * looks up the controls by window name and binds them, and a click is passed on to a runner or,
 * for the abort button, to the program session. The runners call back through the private host
 * interfaces, which this class answers from m_parts with the session, the execution state and
 * message boxes. Poll must be called regularly, as it carries a started tool change or homing run
 * forward. The free functions at the top build the icons of the user macro list.
 */
#include "mainwindow/gui/FrameMachineFunctions.h"

#include "foundation/LogMessage.h"
#include "foundation/MacroFolders.h"
#include "foundation/Print.h"
#include "interpreter/MachineState.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/MachineFunctionRunner.h"
#include "mainwindow/OperatorCommands.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/UserMacroList.h"
#include "motion/BackEnd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "pictures/gui/PictureImage.h"
#include "tools/gui/ToolChangeDialog.h"
#include "widgets/gui/DontAnoyMsgBox.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/tglbtn.h>

#include <algorithm>

namespace {
// Null both when no window has the name and when the window found is of another type, so callers
// must test the result before use.
template <class T> T* FindFunctionControl(wxWindow& root, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &root));
}

// Side of the square icon in pixels. The image list is created with this size, so the drawn icon
// and the fitted pictures must both come out at exactly this size.
constexpr int MacroIconSize = 64;

// The built-in picture of user macro `number` (1 to 20): one symbol for all,
// told apart by the number in the lower right corner.
wxBitmap DefaultMacroIcon(int number)
{
    const wxColour background(255, 0, 255); // masked out
    wxBitmap bitmap(MacroIconSize, MacroIconSize, 24);
    {
        // The inner block ends the life of the memory DC, which releases the bitmap before the
        // mask is made from it below.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(30, 60, 110), 2));
        dc.SetBrush(wxBrush(wxColour(70, 120, 190)));
        dc.DrawRoundedRectangle(4, 4, 46, 46, 8);
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        const wxPoint play[] = {{18, 14}, {18, 40}, {40, 27}};
        dc.DrawPolygon(3, play);
        wxFont font(wxFontInfo(13).Bold().Family(wxFONTFAMILY_SWISS));
        dc.SetFont(font);
        const wxString text = wxString::Format("%d", number);
        const wxSize extent = dc.GetTextExtent(text);
        // The box is sized from the text and ends exactly at the right and lower edge. A text of
        // 18 x 20 pixels gives a box at (42, 42) of 22 x 22, which reaches 64 both ways.
        const wxRect label(MacroIconSize - extent.x - 4, MacroIconSize - extent.y - 2, extent.x + 4, extent.y + 2);
        dc.SetPen(wxPen(wxColour(30, 30, 30)));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(label);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(text, label.x + 2, label.y + 1);
    }
    bitmap.SetMask(new wxMask(bitmap, background));
    return bitmap;
}

// The operator's picture of user macro `index` (UserNN.png in the icon folder),
// fitted into the icon's square; the built-in one when there is none. A file
// that is there but refused is named in the messages with its reason.
wxBitmap UserMacroIcon(const std::string& iconFolder, int index)
{
    // The index counts from 0, while the messages and the built-in icon show the macro number,
    // index + 1.
    const std::string path = UserMacroList::IconPath(iconFolder, index);
    if (wxFileName::FileExists(wxString::FromUTF8(path))) {
        wxImage picture;
        std::string reason;
        if (LoadPictureImage(path, picture, reason) && picture.IsOk()) {
            // The smaller ratio keeps the proportions and lets the longer side fill the square.
            // 200 x 100 gives min(0.32, 0.64) = 0.32, hence 64 x 32; a picture of 32 x 16 is
            // enlarged by 2 to the same size.
            const double scale = std::min(static_cast<double>(MacroIconSize) / picture.GetWidth(),
                                          static_cast<double>(MacroIconSize) / picture.GetHeight());
            // Rounded to the nearest pixel but kept at 1 or more, since an image cannot have a
            // side of zero. 1000 x 2 scales by 0.064, and its height of 0.128 would round to 0.
            const int w = std::max(1, static_cast<int>(picture.GetWidth() * scale + 0.5));
            const int h = std::max(1, static_cast<int>(picture.GetHeight() * scale + 0.5));
            picture.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
            if (!picture.HasAlpha())
                picture.InitAlpha();
            // Centres the scaled picture in the square: one of 64 x 32 is placed at (0, 16).
            picture.Resize(wxSize(MacroIconSize, MacroIconSize),
                           wxPoint((MacroIconSize - w) / 2, (MacroIconSize - h) / 2));
            return wxBitmap(picture);
        }
        // The log gets the untranslated text, the message list the translated one. After both, the
        // built-in icon is used.
        LogMessage(LogAlways, "The picture %s of user macro %d cannot be shown: %s", path.c_str(), index + 1,
                   reason.c_str());
        Print(wxString::Format(_("The picture %s of user macro %d cannot be shown: %s"), wxString::FromUTF8(path),
                               index + 1, wxString::FromUTF8(reason))
                  .utf8_string());
    }
    return DefaultMacroIcon(index + 1);
}
} // namespace

// m_parts is declared before the runners and so is ready when they are given references from it.
// The casts to the host interfaces have to be made here: the bases are private, and make_unique
// could not convert to them itself. The controls are bound last, as their handlers use both
// runners.
FrameMachineFunctions::FrameMachineFunctions(Parts parts)
    : m_parts(std::move(parts)),
      m_functions(std::make_unique<MachineFunctionRunner>(static_cast<MachineFunctionHost&>(*this), m_parts.state,
                                                          TheSettingsStore(), TheToolTable())),
      m_commands(std::make_unique<OperatorCommands>(static_cast<OperatorCommandHost&>(*this), m_parts.offsets,
                                                    m_parts.state, TheSettingsStore(), m_parts.activity))
{
    BindControls();
    FillUserMacroList(m_parts.frame);
}

// Defined here because the header only declares the runner classes, and unique_ptr needs the
// complete types to delete them.
FrameMachineFunctions::~FrameMachineFunctions() = default;

// A control that is not found is skipped, so a window without some of the buttons still works with
// the rest.
void FrameMachineFunctions::BindControls()
{
    using K = GUI_Handler::Key;
    // Several buttons may share one function. M3 is listed with the spindle key and with the torch
    // key: these buttons send the same M function but show different states.
    const struct {
        const char* name;
        int m;
        int key;
    } toggles[] = {
        {"ID_TOGGLEBUTTON2", 3, K::KeySpindleCw},  {"ID_TOGGLEBUTTON12", 3, K::KeySpindleCw},
        {"ID_TOGGLEBUTTON20", 3, K::KeyTorch},     {"ID_TOGGLEBUTTON21", 3, K::KeyTorch},
        {"ID_TOGGLEBUTTON7", 4, K::KeySpindleCcw}, {"ID_TOGGLEBUTTON13", 4, K::KeySpindleCcw},
        {"ID_TOGGLEBUTTON6", 7, K::KeyMist},       {"ID_TOGGLEBUTTON14", 7, K::KeyMist},
        {"ID_TOGGLEBUTTON3", 8, K::KeyFlood},      {"ID_TOGGLEBUTTON15", 8, K::KeyFlood},
    };
    for (const auto& t : toggles) {
        auto* button = FindFunctionControl<wxToggleButton>(m_parts.frame, t.name);
        if (!button)
            continue;
        // Copied for the handler, which outlives this table and the loop's reference into it.
        const int m = t.m;
        const int key = t.key;
        button->Bind(wxEVT_TOGGLEBUTTON, [this, button, m, key](wxCommandEvent&) {
            LogMessage(19, "UserAction: M%dButton", m);
            // The toggle shows the machine's mode bit, not the click.
            button->SetValue(m_parts.handler.GetControlState(key));
            m_functions->ToggleMFunction(m);
        });
    }
    // The "THC" toggles show the arc-OK state; a click inverts what they show.
    for (const char* name : {"ID_TOGGLEBUTTON16", "ID_TOGGLEBUTTON17", "ID_TOGGLEBUTTON18", "ID_TOGGLEBUTTON19"}) {
        auto* button = FindFunctionControl<wxToggleButton>(m_parts.frame, name);
        if (!button)
            continue;
        button->Bind(wxEVT_TOGGLEBUTTON, [this, button](wxCommandEvent&) {
            LogMessage(19, "UserAction: ThcToggle");
            const bool shown = m_parts.handler.GetControlState(GUI_Handler::KeyThc);
            // The click has already flipped the button, so it is set back to the known state. The
            // same value goes to the runner, which therefore works from the state before the
            // click.
            button->SetValue(shown);
            m_functions->ToggleThc(shown);
        });
    }
    ApplyRights();
    for (const char* name : {"ID_BUTTON1", "ID_BUTTON13"})
        if (auto* button = FindFunctionControl<wxButton>(m_parts.frame, name))
            button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeToolButton(); });
    // "Home all" of the Jog/Setup and of the Diagnostics page.
    for (const char* name : {"ID_BUTTON14", "ID_BUTTON3"})
        if (auto* homeAll = FindFunctionControl<wxButton>(m_parts.frame, name))
            homeAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { HomeAxis(-1); });
    auto* list = FindFunctionControl<wxListCtrl>(m_parts.frame, "ID_LISTCTRL5");
    auto* invoke = FindFunctionControl<wxButton>(m_parts.frame, "ID_BUTTON6");
    if (list) {
        // A double click runs the macro as "Invoke" does.
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, list](wxListEvent& event) {
            if (event.GetIndex() >= 0)
                m_commands->InvokeUserMacro(static_cast<int>(list->GetItemData(event.GetIndex())) + 1);
        });
    }
    if (list && invoke) {
        invoke->Enable();
        invoke->Bind(wxEVT_BUTTON, [this, list](wxCommandEvent&) {
            // The search starts before the first row and returns -1 when nothing is selected; the
            // click then does nothing.
            const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            if (row >= 0)
                m_commands->InvokeUserMacro(static_cast<int>(list->GetItemData(row)) + 1);
        });
    }
    if (auto* abort = FindFunctionControl<wxButton>(m_parts.frame, "ID_BUTTON10")) {
        abort->Enable();
        abort->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_parts.session.AbortMdi(); });
    }
}

void FrameMachineFunctions::ApplyRights()
{
    // The handler enables a key only for a user who holds its right.
    m_parts.handler.EnableControls(GUI_Handler::KeyTorch, true);
    m_parts.handler.EnableControls(GUI_Handler::KeyThc, true);
}

void FrameMachineFunctions::OnChangeToolButton()
{
    LogMessage(19, "UserAction: ToolChange");
    if (IsBusy()) {
        wxMessageBox(_("Please stop the machine, first."), _("Machine running"), wxOK | wxCENTRE, &m_parts.frame);
        return;
    }
    // Lives until the function returns, so the inputs stay paused while the dialog is open and
    // while the request is handed over.
    const OperatorInputGate::Section paused(m_parts.inputs);
    ToolChangeDialog dialog(&m_parts.frame, TheToolTable(), m_parts.state.GetCurrTool(),
                            m_parts.state.GetCurrToolPlace());
    dialog.SetMeasureLength(TheGeneralSettings()->AlwaysG79);
    MachineFunctionRunner::ToolRequest request;
    // The selection is read only after OK. Cancelling, or OK without a usable selection, leaves
    // the current tool as it is.
    if (dialog.ShowModal() != wxID_OK || !dialog.GetSelectedTool(request.tool, request.place))
        return;
    // The dialog's mode number is cast unchecked, so its values must stay in step with the
    // ToolChangeMode enumerators.
    request.mode = static_cast<MachineFunctions::ToolChangeMode>(dialog.GetMode());
    request.measureLength = dialog.GetMeasureLength();
    m_functions->ChangeTool(request);
}

void FrameMachineFunctions::ToggleThc()
{
    m_functions->ToggleThc(m_parts.handler.GetControlState(GUI_Handler::KeyThc));
}

// Rebuilds the list from scratch, so it can be called again after the macro folder has changed. It
// is static and uses only the window passed in.
void FrameMachineFunctions::FillUserMacroList(wxWindow& frame)
{
    auto* list = FindFunctionControl<wxListCtrl>(frame, "ID_LISTCTRL5");
    if (!list)
        return;
    list->DeleteAllItems();
    auto* icons = new wxImageList(MacroIconSize, MacroIconSize, true);
    const std::string iconFolder = Utils::GetIconFolder();
    long row = 0;
    for (const UserMacroList::Entry& e : UserMacroList::Scan(Utils::GetMacroFolder())) {
        const int image = icons->Add(UserMacroIcon(iconFolder, e.index));
        list->InsertItem(row, wxString::FromUTF8(e.title), image);
        // Rows are numbered without gaps, macros need not be, so each row carries its macro's
        // index. If the scan returns the indexes 0 and 4, they take rows 0 and 1; invoking row 1
        // reads 4 and runs macro 5.
        list->SetItemData(row, e.index);
        ++row;
    }
    // Hands the image list over to the control, which deletes it; it must not be deleted here.
    list->AssignImageList(icons, wxIMAGE_LIST_NORMAL);
}

// The tool change is polled first and at each call, whether or not a homing run is waiting. The
// message is printed only at the tick where PollHoming reports the end.
bool FrameMachineFunctions::Poll()
{
    m_functions->Poll();
    if (!m_commands->PollHoming())
        return false;
    m_parts.print(_("Homing completed").utf8_string());
    return true;
}

void FrameMachineFunctions::HomeAxis(int axis)
{
    m_commands->Homing(axis);
}

bool FrameMachineFunctions::CheckReady()
{
    return m_parts.checkReady();
}

bool FrameMachineFunctions::CheckHoming()
{
    return m_parts.session.CheckHoming();
}

// Busy if a program, a window activity, an MDI command, a tool change or the back end itself is at
// work. The back end pointer may be null, which counts as not busy. The tool change button asks
// this, and so can the runners through the host interface.
bool FrameMachineFunctions::IsBusy()
{
    BackEnd* machine = m_parts.machine();
    return m_parts.exec.IsRunning() || m_parts.activity != FrameActivity::Idle || m_parts.session.IsMdiActive() ||
           m_functions->IsChangingTool() || (machine && machine->IsBusy());
}

void FrameMachineFunctions::StartMacro(const std::string& line)
{
    m_parts.session.StartMacro(line);
}

bool FrameMachineFunctions::ExecuteMdi(const std::string& line, int right)
{
    return m_parts.session.ExecuteMdi(line, right);
}

// The operator's inputs are paused for as long as the box is open and released when it is closed.
void FrameMachineFunctions::Notify(const std::string& text)
{
    const OperatorInputGate::Section paused(m_parts.inputs);
    wxMessageBox(wxString::FromUTF8(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE, &m_parts.frame);
}

// Only OK confirms; any other result returns false.
bool FrameMachineFunctions::ConfirmAxisHoming(const std::string& axisName)
{
    const OperatorInputGate::Section paused(m_parts.inputs);
    return ShowDontAnoyMsgBox(wxString::Format(_("Homing axis %s"), wxString::FromUTF8(axisName)), _("Homing"), 7,
                              wxOK | wxCANCEL, &m_parts.frame) == wxID_OK;
}

bool FrameMachineFunctions::IsProgramRunning()
{
    return m_parts.exec.IsRunning();
}

void FrameMachineFunctions::MarkMoved()
{
    m_parts.exec.MarkMoved();
}
