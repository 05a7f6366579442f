/*
 * Builds a modal editor around a text display and decides when a file is read. Open must come
 * before ShowModal: it loads a small file at once but merely notes the path of a large one, which
 * ShowModal then queues for loading inside its own event loop. The Save button follows the
 * display's state before showing, after the deferred load is started and when a load ends.
 */
#include "interpreter/gui/GCodeEditor.h"

#include "widgets/gui/RichTextDisplay.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <filesystem>
#include <system_error>
#include <utility>

GCodeEditor::GCodeEditor(wxWindow* parent, int windowId, UiMessageQueue& queue, Clock& clock, bool highlight)
    : BaseDialog(parent, wxID_ANY, _("GCode Editor"), windowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_queue(queue), m_clock(clock)
{
    SetClientSize(parent ? parent->ConvertDialogToPixels(wxSize(200, 200)) : ConvertDialogToPixels(wxSize(200, 200)));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_display = new RichTextDisplay(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, "ID_CUSTOM1", highlight);
    row->Add(m_display, wxSizerFlags(1).Expand().Border(wxALL, ConvertDialogToPixels(wxSize(10, 0)).x));
    outer->Add(row, wxSizerFlags(1).Expand());
    auto* buttons = new wxStdDialogButtonSizer();
    m_save = new wxButton(this, wxID_OK, _("Save"));
    buttons->AddButton(m_save);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    outer->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    SetSizer(outer);
    Layout();
    Centre(wxBOTH);
    // A worker load ends after LoadFile has returned, so Save is brought up to date from this
    // callback.
    m_display->OnLoadEnded([this] { FollowEditable(); });
}

void GCodeEditor::Open(const wxString& path, bool create)
{
    std::error_code ec;
    // On failure ec is set and the size is the type's maximum, hence the test of ec before
    // comparing. Such a file goes to the display at once.
    const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::path(path.utf8_string()), ec);
    if (!create && !ec && bytes > InPlaceBytes) {
        m_deferred = path;
        return;
    }
    m_deferred.clear();
    m_display->LoadFile(path, create);
}

void GCodeEditor::FollowEditable()
{
    m_save->Enable(m_display->IsEditable() && !m_display->IsLoading() && m_deferred.empty());
}

int GCodeEditor::ShowModal()
{
    FollowEditable();
    if (!m_deferred.empty()) {
        // Runs in the editor's own loop: the progress dialog opened then is
        // not disabled with the windows behind the editor.
        CallAfter([this] {
            // The loader is bound once, even if the editor is shown again.
            if (!m_display->IsLoaderBound())
                m_display->BindLoader(m_queue, m_clock);
            // The exchange empties m_deferred before loading; a path left there would keep Save
            // disabled.
            m_display->LoadFile(std::exchange(m_deferred, wxString()), false);
            FollowEditable();
        });
    }
    return BaseDialog::ShowModal();
}
