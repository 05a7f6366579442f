// The number validators on real text fields: typing, leaving the field,
// the dialog's transfers, and OK while a field holds no number or one out of
// range. Run under the C locale and one with ',' as decimal separator.

#include "widgets/gui/BaseDialog.h"
#include "widgets/gui/FloatValidator.h"
#include "widgets/gui/HexValidator.h"
#include "widgets/gui/IntValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include "support/LocaleScope.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include <memory>

namespace {

// Exercises the int, hex and float validators on a real dialog with three text fields and OK and
// Cancel buttons. The fixture sets the locale, then builds the dialog; each test attaches
// validators to the fields, which tie them to local variables. Text reaches a field by simulated
// keys or by ChangeValue, and is then judged through Validate, the transfers or a press of OK. The
// fields sit on a panel inside the dialog, so calls made on the dialog have to reach through that
// panel.
class NumberDialog : public BaseDialog {
public:
    explicit NumberDialog(wxWindow* parent) : BaseDialog(parent, wxID_ANY, "Numbers")
    {
        auto* top = new wxBoxSizer(wxVERTICAL);
        panel = new wxPanel(this);
        auto* column = new wxBoxSizer(wxVERTICAL);
        // The loop variable is a reference to the pointer, so that each new control is stored in
        // the fields array and not in a copy.
        for (auto*& f : fields) {
            f = new myTextCtrl(panel, wxID_ANY);
            column->Add(f, wxSizerFlags().Expand().Border(wxALL, 5));
        }
        panel->SetSizer(column);
        top->Add(panel, wxSizerFlags(1).Expand());
        top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Border(wxALL, 5));
        SetSizerAndFit(top);
    }
    wxPanel* panel;
    myTextCtrl* fields[3];
};

// Adds the keys one by one behind the text already there, so callers that want only their keys
// must empty the field first. With accepted given, it receives one result per key, in typing
// order.
void TypeText(wxTextCtrl& field, const std::wstring& keys, std::vector<bool>* accepted = nullptr)
{
    field.SetInsertionPointEnd();
    for (wchar_t c : keys) {
        const bool ok = GuiAct::Type(field, c);
        if (accepted)
            accepted->push_back(ok);
    }
}

// Sends the focus-loss event straight to the field's handlers, without moving the real focus. The
// event object is set because an event made by hand does not carry its window.
void LeaveField(wxTextCtrl& field)
{
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field.GetId());
    lost.SetEventObject(&field);
    field.ProcessWindowEvent(lost);
}

class Validators : public GuiTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (IsSkipped())
            return;
        // The locale is set before the dialog is built, so that the fields and validators are
        // created and used under it.
        m_locale = std::make_unique<LocaleScope>(GetParam());
        if (!m_locale->Ok())
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        m_dialog = new NumberDialog(Frame());
    }
    // Also runs after a skipped test, when m_dialog is still null. The dialog is told to go before
    // the locale is put back, and the base class comes last, in reverse order of SetUp.
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        m_locale.reset();
        GuiTest::TearDown();
    }
    // Valid for 0 to 2 and only once SetUp has built the dialog; neither is checked here.
    wxTextCtrl& Field(int i) { return *m_dialog->fields[i]; }

    std::unique_ptr<LocaleScope> m_locale;
    NumberDialog* m_dialog = nullptr;
};

TEST_P(Validators, EveryTypedKeyIsKeptAndLeavingTheFieldChangesNothing)
{
    struct Case {
        const char* what;
        int kind; // 0 int, 1 hex, 2 float
        double min, max;
        const wchar_t* keys;
    } cases[] = {
        {"below the minimum", 0, 10, 100, L"5"}, {"digit beyond the maximum", 0, 10, 100, L"500"},
        {"minus with min 0", 0, 0, 100, L"-7"},  {"hex lower case", 1, 0, 255, L"aF"},
        {"two separators", 2, 0, 100, L"1.5.2"}, {"letter O for zero", 2, 0, 100, L"4O.5"},
        {"exponent", 2, 0, 100, L"1e400"},
    };
    for (const Case& c : cases) {
        wxTextCtrl& f = Field(0);
        // All cases share one field, so the previous text is removed first. ChangeValue does this
        // without sending a text event.
        f.ChangeValue("");
        double dv = 0;
        int32_t iv = 0;
        if (c.kind == 0)
            SetIntValidator(&f, int32_t(c.min), int32_t(c.max), &iv);
        else if (c.kind == 1)
            SetHexValidator(&f, int32_t(c.min), int32_t(c.max), &iv);
        else
            SetFloatValidator(&f, c.min, c.max, &dv);
        std::vector<bool> accepted;
        TypeText(f, c.keys, &accepted);
        // Compared before and after the field is left. For "5" with the range 10 to 100 this shows
        // that neither typing nor leaving raises it to 10, and "1e400" is not cleared either.
        EXPECT_EQ(f.GetValue().ToStdWstring(), c.keys) << c.what;
        EXPECT_EQ(std::count(accepted.begin(), accepted.end(), false), 0) << c.what;
        LeaveField(f);
        EXPECT_EQ(f.GetValue().ToStdWstring(), c.keys) << c.what;
    }
}

TEST_P(Validators, TypedSeparatorOfTheLocaleIsReadAndKeptAsTyped)
{
    double v = 0;
    SetFloatValidator(&Field(0), 0, 10, &v);
    // Taken from the running locale, so the same test types "1,5" under a comma locale and "1.5"
    // under C. Both must be read as 1.5 without the text being rewritten.
    const wchar_t sep = NumberFieldRules::DecimalSeparator();
    TypeText(Field(0), std::wstring(L"1") + sep + L"5");
    EXPECT_TRUE(m_dialog->Validate());
    EXPECT_TRUE(m_dialog->TransferDataFromWindow());
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_EQ(Field(0).GetValue().ToStdWstring(), std::wstring(L"1") + sep + L"5");
}

TEST_P(Validators, TransfersWithAndWithoutAVariable)
{
    // The value 10 becomes "000A", as a maximum of 65535 gives four hex digits. The 7 lies outside
    // -5 to 5 on purpose, to show that filling a field does not clamp.
    int32_t hex = 10, whole = 7;
    double real = 3;
    SetHexValidator(&Field(0), 0, 65535, &hex);
    SetIntValidator(&Field(1), -5, 5, &whole);
    SetFloatValidator(&Field(2), 0, 100, &real);
    ASSERT_TRUE(m_dialog->TransferDataToWindow());
    EXPECT_EQ(Field(0).GetValue(), "000A");
    EXPECT_EQ(Field(1).GetValue(), "7") << "the variable is shown unclamped";
    // The expected text has a point under both locales, so the output does not follow the locale's
    // separator. The "12.25" below is likewise read under both.
    EXPECT_EQ(Field(2).GetValue(), "3.0");

    Field(0).ChangeValue("FF");
    Field(1).ChangeValue("-4");
    Field(2).ChangeValue("12.25");
    EXPECT_TRUE(Field(0).GetValidator()->TransferFromWindow());
    EXPECT_TRUE(Field(1).GetValidator()->TransferFromWindow());
    EXPECT_TRUE(Field(2).GetValidator()->TransferFromWindow());
    EXPECT_EQ(hex, 255);
    EXPECT_EQ(whole, -4);
    EXPECT_DOUBLE_EQ(real, 12.25);

    Field(2).ChangeValue("OVFL");
    EXPECT_FALSE(Field(2).GetValidator()->TransferFromWindow());
    EXPECT_DOUBLE_EQ(real, 12.25) << "an unreadable field leaves the variable";
    // Nine is readable but above the maximum of 5, so the transfer fails and the variable keeps
    // the -4 taken before.
    Field(1).ChangeValue("9");
    EXPECT_FALSE(Field(1).GetValidator()->TransferFromWindow());
    EXPECT_EQ(whole, -4);

    // With a null variable both transfers report success and do nothing, even for text that is no
    // number.
    SetIntValidator(&Field(1), 0, 10, nullptr);
    Field(1).ChangeValue("text");
    EXPECT_TRUE(Field(1).GetValidator()->TransferToWindow());
    EXPECT_TRUE(Field(1).GetValidator()->TransferFromWindow());
    EXPECT_EQ(Field(1).GetValue(), "text") << "without a variable nothing is transferred";
}

// Gives an empty string for a dialog that is not a message box, so the comparison in the caller
// fails instead of a null pointer being used.
std::string MessageOf(wxDialog& box)
{
    auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
    return message ? message->GetMessage().utf8_string() : std::string();
}

TEST_P(Validators, OkIsRefusedNamingTheFieldWithItsRangeAndNothingIsTaken)
{
    // Labels as the dialogs lay them out: a heading above the field in its
    // grid column, the text before it in its row, or one given.
    wxSizer* column = m_dialog->panel->GetSizer();
    // A window may belong to only one sizer at a time. Detach takes the field out of the column
    // without destroying it, so it can be added to the grid.
    column->Detach(&Field(0));
    column->Detach(&Field(1));
    // Two columns give these rows: "Length 1" and a gap, field 0 and "Place:", a gap and field 1.
    // Each text stands right above its field. Field 0 also has "Place:" to its right, which must
    // not be taken as its name. The colon is dropped in the message.
    auto* grid = new wxFlexGridSizer(2);
    grid->Add(new wxStaticText(m_dialog->panel, wxID_ANY, "Length 1"));
    grid->AddSpacer(0);
    grid->Add(&Field(0));
    grid->Add(new wxStaticText(m_dialog->panel, wxID_ANY, "Place:"));
    grid->AddSpacer(0);
    grid->Add(&Field(1));
    column->Prepend(grid);
    m_dialog->Layout();
    int32_t place = 3, address = 0x10;
    double length = 10;
    SetFloatValidator(&Field(0), 0, 9999.9, &length);
    SetIntValidator(&Field(1), 0, 9999, &place);
    // This field stays in the plain column with no text beside it, so its name is passed in.
    SetHexValidator(&Field(2), 1, 255, &address, "Device address");
    ASSERT_TRUE(m_dialog->TransferDataToWindow());
    // The wording separates a number out of range from text that is no number. 99999999999 does
    // not fit 32 bits but still counts as out of range, while 1e400 counts as not a number. The
    // limits are written in the field's own format, such as 01 to FF for hex.
    struct Case {
        int field;
        const wchar_t* keys;
        const char* told;
    } cases[] = {
        {0, L"-6", "\"Length 1\": \"-6\" is outside the range 0.0 to 9999.9."},
        {0, L"4O.5", "\"Length 1\": \"4O.5\" is not a number in the range 0.0 to 9999.9."},
        {0, L"99999999999", "\"Length 1\": \"99999999999\" is outside the range 0.0 to 9999.9."},
        {0, L"1e400", "\"Length 1\": \"1e400\" is not a number in the range 0.0 to 9999.9."},
        {0, L"", "\"Length 1\": An empty field is not a number in the range 0.0 to 9999.9."},
        {1, L"12.5", "\"Place\": \"12.5\" is not a whole number in the range 0 to 9999."},
        {1, L"99999999999", "\"Place\": \"99999999999\" is outside the range 0 to 9999."},
        {2, L"0", "\"Device address\": \"0\" is outside the range 01 to FF."},
        {2, L"G", "\"Device address\": \"G\" is not a hexadecimal number in the range 01 to FF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        // Registered before ShowModal, because that call blocks until the dialog is closed. The
        // handler therefore has to end with Cancel once OK has been refused. It may capture locals
        // by reference, as it runs inside that call.
        Dialogs().Expect("Numbers", [&](wxDialog& dlg) {
            wxTextCtrl& f = Field(c.field);
            const wxString before = f.GetValue();
            f.ChangeValue("");
            TypeText(f, c.keys);
            // ChangeValue leaves a field unmodified, and the case with no keys types nothing that
            // would mark it.
            f.MarkDirty(); // emptied by the operator, too
            std::string told;
            // Queued before OK is pressed, since the message box opens and has to be answered
            // during the press. It bears the same title as the dialog.
            Dialogs().Answer("Numbers", wxID_OK, [&told](wxDialog& box) { told = MessageOf(box); });
            GuiAct::Press(dlg, wxID_OK);
            EXPECT_TRUE(dlg.IsModal()) << "OK refused";
            // Only the first line of the message is compared. Without a line break find gives
            // npos, and substr then returns the whole text.
            EXPECT_EQ(told.substr(0, told.find('\n')), c.told);
            EXPECT_EQ(f.GetValue().ToStdWstring(), c.keys) << "kept as typed";
            // Puts the valid text back, so this field cannot cause the refusal in a later case.
            f.ChangeValue(before);
            GuiAct::Press(dlg, wxID_CANCEL);
        });
        ASSERT_EQ(m_dialog->ShowModal(), wxID_CANCEL);
        // An answer still waiting here would mean that OK was refused without a message box.
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_DOUBLE_EQ(length, 10) << "nothing taken";
        EXPECT_EQ(place, 3);
        EXPECT_EQ(address, 0x10);
    }
    // A value in range is taken as typed.
    Dialogs().Expect("Numbers", [&](wxDialog& dlg) {
        Field(0).ChangeValue("");
        TypeText(Field(0), L"40.5");
        GuiAct::Press(dlg, wxID_OK);
    });
    ASSERT_EQ(m_dialog->ShowModal(), wxID_OK);
    EXPECT_DOUBLE_EQ(length, 40.5);
}

TEST_P(Validators, SetupFunctionsChooseHexDigitsAndChangeTheMaximum)
{
    int32_t v = 10;
    // The width follows the maximum, not the value: 255 gives two digits, 65535 four, and 65536
    // goes straight to eight. The value stays 10 throughout.
    for (auto [max, shown] : {std::pair{255, "0A"}, {65535, "000A"}, {65536, "0000000A"}}) {
        SetHexValidator(&Field(0), 0, max, &v);
        Field(0).GetValidator()->TransferToWindow();
        EXPECT_EQ(Field(0).GetValue(), shown) << max;
    }
    double d = 0;
    SetFloatValidator(&Field(1), 0, 100, &d);
    SetFloatValidatorMax(&Field(1), 5);
    Field(1).ChangeValue("50");
    Field(1).MarkDirty();
    // The refusal by Validate opens a message box, which would wait for an answer if none were
    // queued.
    Dialogs().Answer("Numbers", wxID_OK);
    EXPECT_FALSE(Field(1).GetValidator()->Validate(m_dialog)) << "50 is above the new maximum";
    Field(1).ChangeValue("5");
    EXPECT_TRUE(Field(1).GetValidator()->Validate(m_dialog));
    // Field 0 still has the hex validator from the last loop round, with a maximum of 65536. FF is
    // 255, so it would be refused if the new maximum of 1 had been applied.
    SetFloatValidatorMax(&Field(0), 1) /* a hex field: unchanged */;
    Field(0).ChangeValue("FF");
    EXPECT_TRUE(Field(0).GetValidator()->Validate(m_dialog));
}

// Every test runs once per locale; a locale the system lacks makes its run a skip, not a failure.
INSTANTIATE_TEST_SUITE_P(Locales, Validators, ::testing::Values("C", "de_DE.UTF-8"));

} // namespace
