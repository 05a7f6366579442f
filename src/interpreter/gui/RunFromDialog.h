#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxCheckBox;
class wxRadioButton;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// "Resume Program": warns that the machine or the program cursor moved since
// the stop and asks how to go on from the chosen line. Ask returns 0 Cancel,
// 1 start at once from the current position, 2 retract to the safe Z level,
// reposition and plunge, 3 only set the cursor back. A field that is not a
// number in its range (a feed above 0) keeps the dialog open with a message
// naming it; so does a safe Z level the check refuses for the retract.
class RunFromDialog : public wxDialog {
public:
    // Values in mm and mm/min; maxFeed: upper limit of the feed field. With
    // `inch` the fields show and take inch and inch/min, as the window does.
    RunFromDialog(wxWindow* parent, double safeZ, double feed, bool rapidXY, double maxFeed, bool inch);

    // Asked at OK with the safe Z level (mm) when the retract is chosen: the
    // refusal to show, or empty to take it.
    void SetSafeZCheck(std::function<std::string(double safeZ)> check) { m_safeZCheck = std::move(check); }

    // flags: execution-state flags; 8 machine moved, 16 cursor moved, 0x100
    // the program ran since it was loaded.
    // stoppedBefore: the program stopped at a line it can be set back to;
    // false for a program that has not run.
    int Ask(int flags, bool stoppedBefore = true);
    double GetSafeZ() const { return m_safeZ; }
    double GetResumeFeed() const { return m_feed; }
    bool UseRapidXY() const;

private:
    void OnOk();
    // The field's value in mm; the value it was opened with while its text is
    // unchanged, so that a conversion never alters what nobody typed.
    double ReadMm(wxTextCtrl* field, const wxString& shown, double opened) const;

    wxStaticBitmap* m_picture1;
    wxStaticBitmap* m_picture2;
    wxStaticText* m_movedText;
    wxStaticText* m_cursorText;
    wxStaticText* m_notRunText;
    wxStaticText* m_ranText;
    wxTextCtrl* m_safeZField;
    wxTextCtrl* m_feedField;
    wxCheckBox* m_rapid;
    wxRadioButton* m_reposition;
    wxRadioButton* m_atOnce;
    wxRadioButton* m_cursorBack;
    wxSizer* m_cursorBackRow = nullptr;
    bool m_rapidSaved;
    double m_safeZ;
    double m_feed;
    double m_maxFeed;
    double m_mmPerUnit;
    wxString m_safeZShown;
    wxString m_feedShown;
    std::function<std::string(double safeZ)> m_safeZCheck;
};
