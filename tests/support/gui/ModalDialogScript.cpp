/*
 * Lets GUI tests run unattended: modal dialogs are answered from a queue of steps, and controls
 * are driven with events built in code. Expect and Answer append to the same queue, and Enter
 * takes one step from its front for each dialog about to open. Enter then returns either a code,
 * which keeps the dialog from being shown, or wxID_NONE, which lets it show with the step's action
 * waiting for its modal loop. PickFile, PickFolder and CancelFolder build actions for such steps,
 * while the other GuiAct functions act on a window directly.
 */
#include "support/gui/ModalDialogScript.h"

#include "support/gui/GuiTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

namespace {

std::string ClassName(wxDialog* dialog)
{
    const wxClassInfo* info = dialog->GetClassInfo();
    return info ? wxString(info->GetClassName()).utf8_string() : std::string();
}

// How a failure names a dialog: its title and class, and what a message box says.
std::string Described(wxDialog* dialog)
{
    std::string text = "\"" + dialog->GetTitle().utf8_string() + "\" (" + ClassName(dialog) + ")";
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        text += " saying \"" + box->GetMessage().utf8_string() + "\"";
        if (!box->GetExtendedMessage().empty())
            text += " \"" + box->GetExtendedMessage().utf8_string() + "\"";
    }
    return text;
}

} // namespace

void ModalDialogScript::Expect(const std::string& classOrTitle, Action action)
{
    // wxID_NONE in the answer field marks a step whose dialog is really shown; Enter tells the two
    // kinds of step apart by this value alone.
    m_steps.push_back({classOrTitle, std::move(action), wxID_NONE});
}

void ModalDialogScript::Answer(const std::string& classOrTitle, int code, Action inspect)
{
    m_steps.push_back({classOrTitle, std::move(inspect), code});
}

void ModalDialogScript::Reset()
{
    // Steps still queued are dropped without a failure, so a test that needs them all used has to
    // look at Pending() first.
    m_steps.clear();
    m_seen.clear();
    m_otherwise = nullptr;
}

int ModalDialogScript::Enter(wxDialog* dialog)
{
    const std::string title = dialog->GetTitle().utf8_string();
    const std::string cls = ClassName(dialog);
    // Recorded before any matching, so Seen() also lists dialogs that were unexpected or out of
    // order.
    m_seen.push_back(title);
    // The fallback is asked only once the queue is empty; queued steps take precedence over it.
    if (m_steps.empty() && m_otherwise)
        return m_otherwise(*dialog);
    if (m_steps.empty()) {
        ADD_FAILURE() << "unexpected modal dialog " << Described(dialog);
        return wxID_CANCEL;
    }
    // The step leaves the queue before it is compared or run. An action that opens another dialog
    // therefore re-enters here and meets the next step. A mismatch uses its step up too: with A
    // and B queued, B opening first fails against A, and the next dialog is compared with B.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    if (step.match != title && step.match != cls) {
        ADD_FAILURE() << "modal dialog " << Described(dialog) << " opened where \"" << step.match << "\" was expected";
        return wxID_CANCEL;
    }
    // The dialog exists but is never shown here, so the action can read or set its controls but
    // has no modal loop to end.
    if (step.answer != wxID_NONE) {
        if (step.action)
            step.action(*dialog);
        return step.answer;
    }
    // Runs once the dialog's modal loop handles events.
    dialog->CallAfter([dialog, action = std::move(step.action)] {
        // An empty action is allowed, but the check below then still finds the dialog open and
        // fails the test.
        if (action)
            action(*dialog);
        // Ending the dialog here lets ShowModal return, so a forgotten button press gives a
        // failure instead of a hanging test.
        if (dialog->IsModal()) {
            ADD_FAILURE() << "the script left dialog \"" << dialog->GetTitle().utf8_string() << "\" open";
            dialog->EndModal(wxID_CANCEL);
        }
    });
    return wxID_NONE;
}

// Nothing is left to do on closing, since Enter has already taken the step off the queue; the base
// class requires the override.
void ModalDialogScript::Exit(wxDialog*)
{}

namespace GuiAct {

void Press(wxWindow& top, int id)
{
    wxWindow* w = top.FindWindow(id);
    // The cast passes null through, so a missing window and a window of another class end in the
    // same failure.
    auto* button = dynamic_cast<wxButton*>(w);
    if (!button) {
        ADD_FAILURE() << "no button with id " << id << " in \"" << top.GetLabel().utf8_string() << "\"";
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void ClickNative(wxWindow& button)
{
    GtkWidget* widget = button.GetHandle();
    // Both sides are checked because a wxButton need not be backed by a GtkButton, and the GTK
    // call below needs one.
    if (!dynamic_cast<wxButton*>(&button) || widget == nullptr || !GTK_IS_BUTTON(widget)) {
        ADD_FAILURE() << "not a native button: " << button.GetName().utf8_string();
        return;
    }
    gtk_button_clicked(GTK_BUTTON(widget));
}

namespace {
// Searches depth first and returns null when there is no label at all. The text belongs to the
// label widget, so callers must copy it before the label changes.
const char* FirstLabelText(GtkWidget* widget)
{
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    const char* text = nullptr;
    // Only null continues the search: a label with empty text ends it and yields "".
    for (GList* child = children; child != nullptr && text == nullptr; child = child->next)
        text = FirstLabelText(GTK_WIDGET(child->data));
    // Frees just the list cells; the child widgets still belong to the container.
    g_list_free(children);
    return text;
}
} // namespace

std::string DrawnLabel(wxWindow& control)
{
    GtkWidget* widget = control.GetHandle();
    const char* text = widget != nullptr ? FirstLabelText(widget) : nullptr;
    if (text == nullptr) {
        ADD_FAILURE() << "no label drawn on " << control.GetName().utf8_string();
        return {};
    }
    return text;
}

void Check(wxWindow& box, bool value)
{
    auto* check = dynamic_cast<wxCheckBox*>(&box);
    if (!check) {
        ADD_FAILURE() << "not a check box: " << box.GetName().utf8_string();
        return;
    }
    // SetValue sends no event of its own, so the click is built below, with the new state in its
    // int, where IsChecked() reads it.
    check->SetValue(value);
    wxCommandEvent click(wxEVT_CHECKBOX, check->GetId());
    click.SetEventObject(check);
    click.SetInt(value ? 1 : 0);
    check->ProcessWindowEvent(click);
}

void SetText(wxWindow& top, int id, const std::string& text)
{
    auto* field = dynamic_cast<wxTextCtrl*>(top.FindWindow(id));
    if (!field) {
        ADD_FAILURE() << "no text field with id " << id;
        return;
    }
    // Sets the whole text at once, which raises a text-changed event but no character events, so a
    // validator's key filtering is not exercised as it is by Type.
    field->SetValue(wxString::FromUTF8(text));
}

void Enter(wxWindow& field)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field.GetId());
    enter.SetEventObject(&field);
    // Handlers may read the text from the event instead of the field, so it carries the current
    // value.
    if (auto* text = dynamic_cast<wxTextCtrl*>(&field))
        enter.SetString(text->GetValue());
    field.ProcessWindowEvent(enter);
}

void LoseFocus(wxWindow& field)
{
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field.GetId());
    lost.SetEventObject(&field);
    field.ProcessWindowEvent(lost);
}

bool Type(wxWindow& field, wchar_t ch)
{
    wxKeyEvent key(wxEVT_CHAR);
    key.SetEventObject(&field);
    key.SetId(field.GetId());
    // Characters from 128 up have no key code here and travel only in m_uniChar: 'A' gives 65 in
    // both, while U+00E4 gives WXK_NONE and 228.
    key.m_keyCode = ch < 128 ? static_cast<int>(ch) : static_cast<int>(WXK_NONE);
    key.m_uniChar = ch;
    // The validator sees the event first; the text control itself does not
    // insert characters from a synthetic event, so the text is written here.
    const bool passed = !field.ProcessWindowEvent(key) || key.GetSkipped();
    // Control characters and delete (127) can pass the handlers but are not written, so the result
    // is true although the text stays the same.
    if (passed && ch >= 32 && ch != 127) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(&field)) {
            text->WriteText(wxString(ch));
            text->MarkDirty(); // as a typed key does
        }
    }
    return passed;
}

void TypeText(wxWindow& field, const std::string& text)
{
    auto* entry = dynamic_cast<wxTextCtrl*>(&field);
    if (!entry) {
        ADD_FAILURE() << "not a text field: " << field.GetName().utf8_string();
        return;
    }
    entry->SetFocus();
    entry->Clear();
    // Type's result is ignored, so a character the field refuses is left out and the text may end
    // up shorter than asked.
    for (const char k : text) {
        if (k == '\t') {
            entry->WriteText("\t");
            entry->MarkDirty();
        } else {
            Type(*entry, static_cast<wchar_t>(static_cast<unsigned char>(k)));
        }
    }
    if (text.empty()) {
        Type(*entry, '4');
        entry->Remove(0, entry->GetLastPosition());
        entry->MarkDirty();
    }
}

ModalDialogScript::Action PickFile(const std::string& path)
{
    // The path is captured by value because the action runs later, when the caller's string may be
    // gone.
    return [path](wxDialog& d) {
        auto& files = dynamic_cast<wxFileDialog&>(d);
        // The toolkit's chooser takes the path on its own time, and a folder
        // it was still loading from its start can drop the choice when it
        // arrives: ask again until the path is shown. A save chooser shows
        // its folder before any name, so only the whole path counts.
        const auto taken = [&files, &path] { return files.GetPath().utf8_string() == path; };
        // Twelve tries of up to five seconds bound the wait to about a minute; it stops as soon as
        // the path is shown.
        for (int attempt = 0; attempt < 12 && !taken(); ++attempt) {
            files.SetPath(wxString::FromUTF8(path));
            FlushGuiUntil(taken, &d, std::chrono::seconds(5));
        }
        EXPECT_EQ(files.GetPath().utf8_string(), path);
    };
}

ModalDialogScript::Action PickFolder(const std::string& path)
{
    return [path](wxDialog& d) {
        auto& folders = dynamic_cast<wxDirDialog&>(d);
        folders.SetPath(wxString::FromUTF8(path));
        // The desktop's chooser goes to the folder on its own time; then its
        // Select button is pressed.
        GtkWidget* chooser = d.GetHandle();
        // A failed assertion only leaves this lambda; Enter's check then finds the dialog still
        // modal and cancels it.
        ASSERT_TRUE(chooser && GTK_IS_FILE_CHOOSER(chooser) && GTK_IS_DIALOG(chooser));
        const auto shown = [chooser] {
            gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
            const std::string text = name ? name : "";
            g_free(name);
            return text;
        };
        // The comparison is exact, so the path must be spelled as the chooser reports it, and the
        // wait ends after 200 flushes.
        for (int i = 0; i < 200 && shown() != path; ++i)
            FlushGui(&d);
        EXPECT_EQ(shown(), path);
        // Sent even when the check above failed, so the dialog closes either way.
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    };
}

ModalDialogScript::Action CancelFolder(std::string* shown)
{
    // Keeps the bare pointer, so the string must outlive the dialog.
    return [shown](wxDialog& d) {
        GtkWidget* chooser = d.GetHandle();
        ASSERT_TRUE(chooser && GTK_IS_FILE_CHOOSER(chooser) && GTK_IS_DIALOG(chooser));
        const auto folder = [chooser] {
            gchar* name = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
            const std::string text = name ? name : "";
            g_free(name);
            return text;
        };
        for (int i = 0; i < 200 && folder().empty(); ++i)
            FlushGui(&d);
        *shown = folder();
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    };
}

} // namespace GuiAct
