/*
 * Checks the number typed into a text control and moves it to and from a variable. Validate shows
 * the text that Refusal builds, while the transfers go through the HasVariable, GetVariable and
 * SetVariable of a derived class. Parsing is left to NumberFieldRules::Read in both, so check and
 * transfer agree on what a text means. The helpers before the class methods search the layout for
 * a field's label and bring its book pages to the front.
 */
#include "widgets/gui/NumberValidator.h"

#include <wx/bookctrl.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

// A null item, or one that holds no static text, gives an empty string, so callers can pass on the
// result of a failed lookup.
wxString StaticLabel(wxSizerItem* item)
{
    auto* text = item ? dynamic_cast<wxStaticText*>(item->GetWindow()) : nullptr;
    return text ? text->GetLabelText() : wxString();
}

// The static text before item `index` of `sizer`; in a grid the one before
// it in its row, else the one above it in its column (a heading).
wxString LabelBefore(wxSizer& sizer, int index)
{
    const wxSizerItemList& items = sizer.GetChildren();
    const auto at = [&items](int i) { return i >= 0 && i < static_cast<int>(items.size()) ? items[i] : nullptr; };
    if (auto* bag = dynamic_cast<wxGridBagSizer*>(&sizer)) {
        const wxGBPosition cell = bag->GetItemPosition(static_cast<size_t>(index));
        if (const wxString left = StaticLabel(bag->FindItemAtPosition(wxGBPosition(cell.GetRow(), cell.GetCol() - 1)));
            !left.empty())
            return left;
        return StaticLabel(bag->FindItemAtPosition(wxGBPosition(cell.GetRow() - 1, cell.GetCol())));
    }
    if (auto* grid = dynamic_cast<wxGridSizer*>(&sizer)) {
        // Item order gives the cell: with 4 columns, index 6 is row 1, column 2, its left
        // neighbour is item 5 and the one above is item 2. In column 0, index - 1 would be the end
        // of the previous row, so only the item above is asked. The lower limit of 1 keeps the
        // remainder defined.
        const int columns = std::max(1, grid->GetEffectiveColsCount());
        if (index % columns > 0 && !StaticLabel(at(index - 1)).empty())
            return StaticLabel(at(index - 1));
        return StaticLabel(at(index - columns));
    }
    return StaticLabel(at(index - 1));
}

// The sizer below `root` that holds `child` as an item, and its index there.
wxSizer* HolderOf(wxSizer& root, const wxSizer* child, int& index)
{
    // The search goes depth first. i counts the items of this sizer alone, and index is written
    // only where the child is found.
    int i = 0;
    for (wxSizerItem* item : root.GetChildren()) {
        if (item->GetSizer() == child) {
            index = i;
            return &root;
        }
        if (item->GetSizer())
            if (wxSizer* found = HolderOf(*item->GetSizer(), child, index))
                return found;
        ++i;
    }
    return nullptr;
}

// The static text before `field` in its sizer (see LabelBefore); a field
// that leads a row of its own (with its unit beside it) is labelled where
// that row sits. The label of a static box the field sits in when there is none.
wxString LabelInLayout(wxWindow* field)
{
    if (wxSizer* sizer = field->GetContainingSizer()) {
        int index = 0;
        for (wxSizerItem* item : sizer->GetChildren()) {
            if (item->GetWindow() == field)
                break;
            ++index;
        }
        if (const wxString label = LabelBefore(*sizer, index); !label.empty())
            return label;
        // The field leads a nested sizer here, so its label may stand before that sizer in an
        // outer one. The climb goes up to and including the top-level window and asks only the
        // first window whose sizers hold the nested one.
        if (index == 0 && !dynamic_cast<wxGridSizer*>(sizer))
            for (wxWindow* w = field->GetParent(); w; w = w->IsTopLevel() ? nullptr : w->GetParent()) {
                int at = 0;
                if (wxSizer* holder = w->GetSizer() ? HolderOf(*w->GetSizer(), sizer, at) : nullptr) {
                    if (const wxString label = LabelBefore(*holder, at); !label.empty())
                        return label;
                    break;
                }
            }
    }
    for (wxWindow* w = field->GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
        if (auto* box = dynamic_cast<wxStaticBox*>(w))
            return box->GetLabelText();
    return wxString();
}

// A refused field may sit on a page not shown: bring every page that holds it to the front.
void ShowPagesOf(wxWindow* field)
{
    // child stays one level below parent, because FindPage needs the page window itself and not a
    // control deep inside it. With nested books the inner one is turned first.
    for (wxWindow *child = field, *parent = field->GetParent(); parent && !child->IsTopLevel();
         child = parent, parent = parent->GetParent())
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(parent)) {
            const int page = book->FindPage(child);
            if (page != wxNOT_FOUND && book->GetSelection() != page)
                book->SetSelection(static_cast<size_t>(page));
        }
}

} // namespace

NumberValidator::NumberValidator(NumberFieldRules::Kind kind) : m_rules(kind)
{}

NumberValidator::NumberValidator(const NumberValidator& other)
    : wxValidator(), m_rules(other.m_rules), m_label(other.m_label)
{
    // The base is default-constructed above, so its own state has to be carried over here for a
    // clone.
    wxValidator::Copy(other);
}

wxTextCtrl* NumberValidator::GetTextCtrl() const
{
    return dynamic_cast<wxTextCtrl*>(GetWindow());
}

wxString NumberValidator::FieldLabel() const
{
    // A label that was set is returned as it is. One from the layout loses its outer blanks and
    // one closing colon, so "Speed : " becomes "Speed".
    if (!m_label.empty())
        return m_label;
    wxTextCtrl* text = GetTextCtrl();
    wxString label = text ? LabelInLayout(text) : wxString();
    label.Trim().Trim(false);
    if (label.EndsWith(":"))
        label.RemoveLast().Trim();
    return label;
}

wxString NumberValidator::Refusal() const
{
    wxTextCtrl* text = GetTextCtrl();
    if (!text || !text->IsEnabled() || !text->IsModified())
        return wxString(); // not the operator's to change, or as the dialog showed it
    const wxString typed = text->GetValue();
    double v = 0;
    const NumberFieldRules::Reading reading = m_rules.Read(typed.ToStdWstring(), &v);
    if (reading == NumberFieldRules::Reading::Number)
        return wxString();
    const wxString range = wxString::Format(_("the range %s to %s"), wxString(m_rules.ShowBound(m_rules.GetMin())),
                                            wxString(m_rules.ShowBound(m_rules.GetMax())));
    const wxString kind = m_rules.GetKind() == NumberFieldRules::Kind::Float ? _("a number")
                          : m_rules.GetKind() == NumberFieldRules::Kind::Int ? _("a whole number")
                                                                             : _("a hexadecimal number");
    const wxString shown = typed.empty() ? _("An empty field") : "\"" + typed + "\"";
    if (reading == NumberFieldRules::Reading::NotANumber)
        return wxString::Format(_("\"%s\": %s is not %s in %s."), FieldLabel(), shown, kind, range);
    return wxString::Format(_("\"%s\": %s is outside %s."), FieldLabel(), shown, range);
}

NumberFieldRules::Reading NumberValidator::Read(double* value) const
{
    wxTextCtrl* text = GetTextCtrl();
    if (!text)
        return NumberFieldRules::Reading::NotANumber;
    return m_rules.Read(text->GetValue().ToStdWstring(), value);
}

NumberFieldRules::Reading NumberValidator::ReadField(wxTextCtrl* field, double* value)
{
    const auto* validator = field ? dynamic_cast<const NumberValidator*>(field->GetValidator()) : nullptr;
    return validator ? validator->Read(value) : NumberFieldRules::Reading::NotANumber;
}

double NumberValidator::ValueOf(wxTextCtrl* field, double otherwise)
{
    double v = 0;
    const NumberFieldRules::Reading reading = ReadField(field, &v);
    // Refusal lets an untouched field pass even when its value lies outside the range, so that
    // value is kept here too. A null field reads as NotANumber and therefore does not reach
    // IsModified.
    if (reading == NumberFieldRules::Reading::Number ||
        (reading == NumberFieldRules::Reading::OutOfRange && !field->IsModified()))
        return v;
    return otherwise;
}

bool NumberValidator::Validate(wxWindow* parent)
{
    const wxString refusal = Refusal();
    if (refusal.empty())
        return true;
    wxTextCtrl* text = GetTextCtrl();
    // The page has to be in front before the field can take the focus.
    ShowPagesOf(text);
    text->SetFocus();
    text->SelectAll();
    wxWindow* top = wxGetTopLevelParent(text);
    wxMessageBox(refusal + "\n" + _("Please correct the value; nothing was taken."), top ? top->GetLabel() : wxString(),
                 wxOK | wxICON_ERROR, top ? top : parent);
    return false;
}

bool NumberValidator::TransferToWindow()
{
    // Without a bound variable there is nothing to move, and true keeps the dialog's transfer
    // going, since wxWidgets takes false as a failure.
    if (!HasVariable())
        return true;
    wxTextCtrl* text = GetTextCtrl();
    if (!text)
        return false;
    // SetValue leaves the control unmodified, which is how Refusal and ValueOf tell the dialog's
    // own text from typed text.
    text->SetValue(wxString(m_rules.Show(GetVariable())));
    return true;
}

bool NumberValidator::TransferFromWindow()
{
    if (!HasVariable())
        return true;
    wxTextCtrl* text = GetTextCtrl();
    if (!text)
        return false;
    double v = 0;
    if (Read(&v) != NumberFieldRules::Reading::Number)
        return false;
    SetVariable(v);
    return true;
}
