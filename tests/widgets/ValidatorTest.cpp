// The number validators on real text fields: typing, leaving the field,
// the dialog's transfers, and OK while a field still holds a value out of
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
#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>

namespace {

class NumberDialog : public BaseDialog {
public:
    explicit NumberDialog(wxWindow* parent) : BaseDialog(parent, wxID_ANY, "Numbers")
    {
        auto* top = new wxBoxSizer(wxVERTICAL);
        panel = new wxPanel(this);
        auto* column = new wxBoxSizer(wxVERTICAL);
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

void TypeText(wxTextCtrl& field, const std::wstring& keys, std::vector<bool>* accepted = nullptr)
{
    field.SetInsertionPointEnd();
    for (wchar_t c : keys) {
        const bool ok = GuiAct::Type(field, c);
        if (accepted)
            accepted->push_back(ok);
    }
}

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
        if (IsSkipped())
            return;
        m_locale = std::make_unique<LocaleScope>(GetParam());
        if (!m_locale->Ok())
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        m_dialog = new NumberDialog(Frame());
    }
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        m_locale.reset();
        GuiTest::TearDown();
    }
    wxTextCtrl& Field(int i) { return *m_dialog->fields[i]; }

    std::unique_ptr<LocaleScope> m_locale;
    NumberDialog* m_dialog = nullptr;
};

TEST_P(Validators, TypingKeepsTheTextOnItsWayToANumberInRange)
{
    struct Case {
        const char* what;
        int kind; // 0 int, 1 hex, 2 float
        double min, max;
        const wchar_t* keys;
        const wchar_t* typed;     // what the field holds after the keys
        const wchar_t* afterLeft; // after the focus left
    } cases[] = {
        {"10..100", 0, 10, 100, L"5", L"5", L"10"},
        {"10..100 no 500", 0, 10, 100, L"500", L"50", L"50"},
        {"-5..5", 0, -5, 5, L"-6-5", L"-5", L"-5"},
        {"-100..-10", 0, -100, -10, L"-5", L"-5", L"-10"},
        {"min 0 has no minus", 0, 0, 100, L"-7", L"7", L"7"},
        {"hex upper case only", 1, 0, 255, L"aF", L"F", L"0F"},
        {"float one separator", 2, 0, 100, L"1.5.2", L"1.52", L"1.52"},
        {"float empty", 2, 0, 100, L"", L"", L"0.0"},
    };
    for (const Case& c : cases) {
        wxTextCtrl& f = Field(0);
        f.ChangeValue("");
        double dv = 0;
        int32_t iv = 0;
        if (c.kind == 0)
            SetIntValidator(&f, int32_t(c.min), int32_t(c.max), &iv);
        else if (c.kind == 1)
            SetHexValidator(&f, int32_t(c.min), int32_t(c.max), &iv);
        else
            SetFloatValidator(&f, c.min, c.max, &dv);
        TypeText(f, c.keys);
        EXPECT_EQ(f.GetValue().ToStdWstring(), c.typed) << c.what;
        LeaveField(f);
        EXPECT_EQ(f.GetValue().ToStdWstring(), c.afterLeft) << c.what;
    }
}

TEST_P(Validators, TypedSeparatorOfTheLocaleIsReadAndRewrittenWithAPoint)
{
    double v = 0;
    SetFloatValidator(&Field(0), 0, 10, &v);
    const wchar_t sep = NumberFieldRules::DecimalSeparator();
    TypeText(Field(0), std::wstring(L"1") + sep + L"5");
    EXPECT_TRUE(m_dialog->TransferDataFromWindow());
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_EQ(Field(0).GetValue(), "1.5");
}

TEST_P(Validators, TransfersWithAndWithoutAVariable)
{
    int32_t hex = 10, whole = 7;
    double real = 3;
    SetHexValidator(&Field(0), 0, 65535, &hex);
    SetIntValidator(&Field(1), -5, 5, &whole);
    SetFloatValidator(&Field(2), 0, 100, &real);
    ASSERT_TRUE(m_dialog->TransferDataToWindow());
    EXPECT_EQ(Field(0).GetValue(), "000A");
    EXPECT_EQ(Field(1).GetValue(), "7") << "the variable is shown unclamped";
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
    Field(1).ChangeValue("9");
    EXPECT_FALSE(Field(1).GetValidator()->TransferFromWindow());
    EXPECT_EQ(whole, -4);

    SetIntValidator(&Field(1), 0, 10, nullptr);
    Field(1).ChangeValue("text");
    EXPECT_TRUE(Field(1).GetValidator()->TransferToWindow());
    EXPECT_TRUE(Field(1).GetValidator()->TransferFromWindow());
    EXPECT_EQ(Field(1).GetValue(), "text") << "without a variable nothing is transferred";
    LeaveField(Field(1));
    EXPECT_EQ(Field(1).GetValue(), "0") << "the clamp still works";
}

TEST_P(Validators, LeavingAFieldKeepsItsModifiedFlag)
{
    int32_t v = 0;
    SetIntValidator(&Field(0), 10, 100, &v);
    Field(0).ChangeValue("");
    TypeText(Field(0), L"5");
    ASSERT_TRUE(Field(0).IsModified());
    LeaveField(Field(0));
    EXPECT_EQ(Field(0).GetValue(), "10");
    EXPECT_TRUE(Field(0).IsModified());
    Field(0).DiscardEdits();
    LeaveField(Field(0));
    EXPECT_FALSE(Field(0).IsModified());
}

TEST_P(Validators, OkWhileAFieldStillHoldsAValueOutOfRangeStoresTheClampedValue)
{
    int32_t v = 50;
    double d = 1;
    SetIntValidator(&Field(0), 10, 100, &v);
    SetFloatValidator(&Field(1), -1, 1, &d);
    Dialogs().Expect("Numbers", [&](wxDialog& dlg) {
        Field(0).SetFocus();
        Field(0).ChangeValue("");
        TypeText(Field(0), L"5");
        Field(1).ChangeValue("-7");
        const wxImage shot = SaveScreenshot(&dlg);
        const wxRect field(Field(1).GetScreenPosition() - dlg.GetClientAreaOrigin() - dlg.GetScreenPosition(),
                           Field(1).GetSize());
        EXPECT_TRUE(IsPainted(shot, field)) << "the typed text is drawn";
        GuiAct::Press(dlg, wxID_OK);
    });
    ASSERT_EQ(m_dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(v, 10);
    EXPECT_DOUBLE_EQ(d, -1);
}

TEST_P(Validators, SetupFunctionsChooseHexDigitsAndChangeTheMaximum)
{
    int32_t v = 10;
    for (auto [max, shown] : {std::pair{255, "0A"}, {65535, "000A"}, {65536, "0000000A"}}) {
        SetHexValidator(&Field(0), 0, max, &v);
        Field(0).GetValidator()->TransferToWindow();
        EXPECT_EQ(Field(0).GetValue(), shown) << max;
    }
    double d = 0;
    SetFloatValidator(&Field(1), 0, 100, &d);
    SetFloatValidatorMax(&Field(1), 5);
    Field(1).ChangeValue("50");
    LeaveField(Field(1));
    EXPECT_EQ(Field(1).GetValue(), "5.0");
    SetFloatValidatorMax(&Field(0), 1) /* a hex field: unchanged */;
    Field(0).ChangeValue("FF");
    LeaveField(Field(0));
    EXPECT_EQ(Field(0).GetValue(), "000000FF");
}

INSTANTIATE_TEST_SUITE_P(Locales, Validators, ::testing::Values("C", "de_DE.UTF-8"));

} // namespace
