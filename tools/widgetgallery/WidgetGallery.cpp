// Shows the shared controls in their states and opens the generic dialogs,
// so a developer sees what the operator sees without the whole program.

#include "foundation/Error_t.h"
#include "foundation/FakeClock.h"
#include "foundation/gui/LogDialog.h"
#include "foundation/gui/MessageList.h"
#include "foundation/gui/MessageMirror.h"
#include "widgets/gui/AskMsgDialog.h"
#include "widgets/gui/DontAnoyMsgBox.h"
#include "widgets/gui/MyScroller.h"
#include "widgets/gui/ProgressUpdate.h"
#include "widgets/gui/SingleLine.h"
#include "widgets/gui/TextEditor.h"
#include "widgets/gui/TileToggleButton.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"
#include "widgets/gui/wxImagePanel.h"
#include "widgets/gui/wxLed.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <vector>

namespace {

// Draws a picture whose halves differ: red fills x 0 to 79, and on the white right half a blue
// circle spans about x 90 to 150 and y 30 to 90.
wxBitmap TestPicture()
{
    wxBitmap bmp(160, 120, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(0, 0, 80, 120);
    dc.SetBrush(*wxBLUE_BRUSH);
    dc.DrawCircle(120, 60, 30);
    // The bitmap has to be released from the device context before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

// The sizer makes its own static box as a child of the parent. The caller still has to add the
// sizer to a layout, which then owns it.
wxSizer* Group(wxWindow* parent, const wxString& title)
{
    return new wxStaticBoxSizer(wxHORIZONTAL, parent, title);
}

// Builds all groups in the constructor, one below the other on a single panel. The controls are
// allocated with new and never deleted here because each has a parent window that destroys it. The
// number fields are bound to the members at the end of the class, and the dialogs are created only
// when their buttons are clicked.
class GalleryFrame : public wxFrame {
public:
    GalleryFrame() : wxFrame(nullptr, wxID_ANY, "Widget gallery", wxDefaultPosition, wxSize(1100, 760))
    {
        auto* panel = new wxPanel(this);
        auto* column = new wxBoxSizer(wxVERTICAL);

        wxSizer* lamps = Group(panel, "wxLed: on, off, disabled");
        const wxColour grey(128, 128, 128), green(0, 200, 0), red(230, 0, 0);
        // Index 0 is switched on, index 1 stays as constructed and index 2 is disabled, matching
        // the order in the group's title.
        for (int i = 0; i < 3; ++i) {
            auto* led = new wxLed(panel, wxID_ANY, grey, green, red);
            if (i == 0)
                led->SwitchOn();
            if (i == 2)
                led->Disable();
            lamps->Add(led, wxSizerFlags().Border(wxALL, 8));
        }
        column->Add(lamps, wxSizerFlags().Expand().Border(wxALL, 5));

        wxSizer* tiles = Group(panel, "TileToggleButton: released, pressed");
        for (bool pressed : {false, true}) {
            // The tile is placed by hand at (6, 6), since this small panel has no sizer. Its
            // minimum size leaves the same margin on the far sides: 6 + 140 + 6 = 152 wide and 6 +
            // 40 + 6 = 52 high.
            auto* frame = new wxPanel(panel, wxID_ANY);
            auto* tile =
                new TileToggleButton(frame, wxID_ANY, pressed ? "Pressed" : "Released", wxPoint(6, 6), wxSize(140, 40));
            tile->SetBorderWindow(frame);
            tile->SetValue(pressed);
            frame->SetMinSize(wxSize(152, 52));
            tiles->Add(frame, wxSizerFlags().Border(wxALL, 5));
        }
        column->Add(tiles, wxSizerFlags().Expand().Border(wxALL, 5));

        wxSizer* fields = Group(panel, "Number fields: hex 0..FF, int -5..5, float 0..100");
        for (int kind = 0; kind < 3; ++kind) {
            auto* f = new myTextCtrl(panel, wxID_ANY);
            if (kind == 0)
                SetHexValidator(f, 0, 255, &m_hex);
            else if (kind == 1)
                SetIntValidator(f, -5, 5, &m_int);
            else
                SetFloatValidator(f, 0, 100, &m_float);
            // wxWidgets transfers values by itself when a dialog is initialised, but not for a
            // plain frame, so each field is filled here from its member. The validator has to be
            // set first, as GetValidator would otherwise return null.
            f->GetValidator()->TransferToWindow();
            fields->Add(f, wxSizerFlags(1).Border(wxALL, 5));
        }
        auto* scroller = new MyScroller(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 80));
        scroller->SetScrollState(5, 10, 100, 10);
        fields->Add(scroller, wxSizerFlags().Border(wxALL, 5));
        column->Add(fields, wxSizerFlags().Expand().Border(wxALL, 5));

        wxSizer* images = Group(panel, "wxImagePanel: natural, stretched");
        for (bool stretch : {false, true}) {
            // The panel is twice as wide as the 160 by 120 picture and just as high, so the
            // natural and the stretched display can be told apart.
            auto* image = new wxImagePanel(panel, wxID_ANY, wxDefaultPosition, wxSize(320, 120));
            image->SetBitmap(TestPicture());
            image->SetStretch(stretch);
            images->Add(image, wxSizerFlags().Border(wxALL, 5));
        }
        column->Add(images, wxSizerFlags().Expand().Border(wxALL, 5));

        wxSizer* messages = Group(panel, "MessageList and its mirror");
        auto* list = new MessageList(panel, wxID_ANY, wxDefaultPosition, wxSize(400, 120));
        auto* mirror = new MessageMirror(panel, wxID_ANY, wxDefaultPosition, wxSize(400, 120));
        // Attached before the lines are added, so the mirror is connected while all twelve arrive.
        mirror->AttachTo(*list);
        for (int i = 1; i <= 12; ++i)
            list->GetStore().AddLine("Message line " + std::to_string(i));
        messages->Add(list, wxSizerFlags(1).Expand().Border(wxALL, 5));
        messages->Add(mirror, wxSizerFlags(1).Expand().Border(wxALL, 5));
        column->Add(messages, wxSizerFlags(1).Expand().Border(wxALL, 5));

        wxSizer* dialogs = Group(panel, "Dialogs");
        AddDialogButton(panel, dialogs, "Question", [this] { ShowQuestion(); });
        AddDialogButton(panel, dialogs, "Don't show again",
                        [this] { ShowDontAnoyMsgBox("Homing axis X", "Homing", 7, wxOK | wxCANCEL | wxCENTRE, this); });
        // The dialog is a temporary that lives until the end of the statement, which is after
        // ShowModal has returned.
        AddDialogButton(panel, dialogs, "Single line", [this] { SingleLine(this).ShowModal(); });
        AddDialogButton(panel, dialogs, "Text editor", [this] { TextEditor(this).ShowModal(); });
        AddDialogButton(panel, dialogs, "Log filter", [this] { LogDialog(this).ShowModal(); });
        AddDialogButton(panel, dialogs, "Progress", [this] { ShowProgress(); });
        column->Add(dialogs, wxSizerFlags().Expand().Border(wxALL, 5));

        panel->SetSizer(column);
    }

private:
    // The handler keeps its own copy of show, because the click comes long after this call has
    // returned. The callables capture the frame's this, which holds as long as the buttons are
    // descendants of the frame.
    template <class F> void AddDialogButton(wxWindow* parent, wxSizer* sizer, const wxString& label, F show)
    {
        auto* b = new wxButton(parent, wxID_ANY, label);
        b->Bind(wxEVT_BUTTON, [show](wxCommandEvent&) { show(); });
        sizer->Add(b, wxSizerFlags().Border(wxALL, 5));
    }

    void ShowQuestion()
    {
        AskMsgDialog d(this);
        d.SetTitle("Probe");
        d.m_headline->SetLabel("Tool length");
        d.m_message->SetLabel("Enter the values for the probing cycle.");
        // The vector has its full size from the start, so no element moves while the fields are
        // handed to the dialog.
        std::vector<AskMsgField> fields(3);
        fields[0] = {"Depth", nullptr, 2.5, 0, 10, false};
        fields[1] = {"Passes", nullptr, 3, 1, 20, true};
        fields[2] = {"Feed", nullptr, 100, 1, 5000, false};
        // The last argument is true for the final field alone: with three fields, at i = 2.
        for (size_t i = 0; i < fields.size(); ++i)
            d.AddField(fields[i], int(i), i + 1 == fields.size());
        // Called once all fields are in and before the dialog is shown.
        d.FitFields();
        d.ShowModal();
    }

    // A simulated minute of work in a tenth of a second: the clock is fake.
    void ShowProgress()
    {
        // Declared before progress, which is given the clock, so that it is destroyed after it.
        FakeClock clock;
        ProgressUpdate progress(60000, this, clock);
        progress.SetMessage("Simulated work");
        try {
            // Makes 121 turns, from 0 to 60000 in steps of 500. Each turn moves the clock on by
            // 500 ms before reporting v, so the clock runs one step ahead: at v = 30000 it has
            // advanced 30.5 seconds. The real time spent sleeping is about 121 ms in total.
            for (int v = 0; v <= 60000; v += 500) {
                clock.AdvanceMicros(500'000);
                progress.CheckBreak(v);
                wxMilliSleep(1);
            }
        } catch (const Error_t&) { // Abort
        }
    }

    // Starting values of the number fields, each within the range its validator is given: 0 to
    // 255, -5 to 5 and 0 to 100.
    int32_t m_hex = 0x1F;
    int32_t m_int = -3;
    double m_float = 12.5;
};

// Creates the single main window. The frame is on the heap because wxWidgets destroys a top-level
// window itself once it is closed.
class GalleryApp : public wxApp {
public:
    bool OnInit() override
    {
        // The base class handles the command line; when it returns false the program ends without
        // opening a window.
        if (!wxApp::OnInit())
            return false;
        (new GalleryFrame)->Show();
        // True lets the event loop start, and it runs until the last top-level window is closed.
        return true;
    }
};

} // namespace

// Supplies the program's main function, so it has to stand outside the unnamed namespace.
wxIMPLEMENT_APP(GalleryApp);
