#pragma once

#include <wx/modalhook.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

// Answers modal dialogs in a test. Every modal the code under test opens
// must have been queued: a dialog is matched by its class name or its title;
// then either its action runs inside the dialog's modal loop (fill controls,
// press a button) or, for an answer, the dialog is not shown at all and
// ShowModal returns the code. A modal with nothing queued (or a different
// one) fails the test and returns wxID_CANCEL at once, so no test waits for
// a person. An action that leaves its dialog open fails the test too.
class ModalDialogScript : public wxModalDialogHook {
public:
    using Action = std::function<void(wxDialog&)>;

    void Expect(const std::string& classOrTitle, Action action);
    // The dialog is not shown; inspect (optional) sees it before ShowModal
    // returns the code. The way to answer the toolkit's message boxes.
    void Answer(const std::string& classOrTitle, int code, Action inspect = nullptr);

    // For a walk through dialogs nobody listed: a modal with nothing queued
    // goes to decide, which answers it unseen with a code, or with wxID_NONE
    // lets it show (and must end it itself). Reset removes it.
    using Decide = std::function<int(wxDialog&)>;
    void Otherwise(Decide decide) { m_otherwise = std::move(decide); }

    size_t Pending() const { return m_steps.size(); }
    // Titles of the dialogs seen, in order.
    const std::vector<std::string>& Seen() const { return m_seen; }
    void Reset();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    struct Step {
        std::string match;
        Action action;
        int answer;
    };
    std::deque<Step> m_steps;
    std::vector<std::string> m_seen;
    Decide m_otherwise;
};

// Actions on the controls of a shown window, sent through the window's own
// event handling (ProcessWindowEvent) as the toolkit would.
namespace GuiAct {
// A click on the button with the id (fails the test when there is none).
void Press(wxWindow& top, int id);
// A click delivered by the toolkit itself (the native button's "clicked"),
// so the handler runs inside the toolkit's dispatch and an exception out of
// it takes the application's path, as an operator's click would.
void ClickNative(wxWindow& button);
// The text the toolkit draws on a control: its label widget's, which for a
// stock button is the toolkit's own and may differ from GetLabel().
std::string DrawnLabel(wxWindow& control);
void SetText(wxWindow& top, int id, const std::string& text);
// Sets a check box and sends its click event.
void Check(wxWindow& box, bool value);
// Enter in a text field (a text-enter event).
void Enter(wxWindow& field);
// The field loses the keyboard focus, as when its dialog is hidden.
void LoseFocus(wxWindow& field);
// One typed character through the window's character handling (validator
// first); true when the character went into the text (was not swallowed).
bool Type(wxWindow& field, wchar_t ch);
// Replaces the text of a text field with `text` as the operator enters it:
// the field takes the focus and is emptied, then every character is typed
// (Type), a tab pasted (the tab key would leave the field). An empty text
// leaves the field empty after a key typed and taken back.
void TypeText(wxWindow& field, const std::string& text);
// A file dialog's answer (with wxID_OK): the path, checked to be taken.
ModalDialogScript::Action PickFile(const std::string& path);
// A folder chooser's action (Expect): goes to the folder and presses Select.
ModalDialogScript::Action PickFolder(const std::string& path);
// Cancels the desktop's folder chooser once it has gone to a folder on its
// own time; *shown gets that folder (empty when it shows none, such as "Recent").
ModalDialogScript::Action CancelFolder(std::string* shown);
} // namespace GuiAct
