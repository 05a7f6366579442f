/*
 * Moves the relay's file events from the receive thread to the GUI thread and lets
 * RelayFileTransfer do the saving and sending there. Each queued call carries a weak reference to
 * the token of the connection that was current when it was queued; SetConnection and the
 * destructor drop the token, which turns older calls into no-ops. One mutex guards the connection,
 * its token and the refusal batch. It is not held while a received file is being saved or while
 * messages are shown.
 */
#include "support/gui/WxRelayFileHandler.h"

#include "foundation/Print.h"
#include "foundation/TextMark.h"
#include "support/RelayConnection.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include <utility>

// Without other prompts the handler answers the transfer itself, through its private
// RelayFilePrompts overrides.
WxRelayFileHandler::WxRelayFileHandler(RelayFilePrompts* prompts)
    : m_transfer(prompts != nullptr ? *prompts : static_cast<RelayFilePrompts&>(*this))
{}

WxRelayFileHandler::~WxRelayFileHandler()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Expires the token, so calls still queued return before they touch the destroyed handler.
    m_connectionAlive.reset();
}

std::weak_ptr<bool> WxRelayFileHandler::CurrentConnection()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_connectionAlive;
}

void WxRelayFileHandler::FileReceived(RelayProtocol::File file)
{
    // The receive thread never waits for the operator.
    wxTheApp->CallAfter([this, alive = CurrentConnection(), received = std::move(file)] {
        if (!alive.lock())
            return;
        // Runs without m_lock, because a dialog may stay open for long and SetConnection must be
        // able to get through meanwhile.
        m_transfer.SaveReceived(received);
        // The connection hands on the supporter's next file only now.
        std::optional<RelayProtocol::File> next;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The connection may have ended or been replaced while the file was being saved.
            // Comparing tokens keeps a new connection from being told about a file of the old one.
            if (m_connection != nullptr && m_connectionAlive == alive.lock())
                next = m_connection->FileHandled();
        }
        // Queues the next file as a call of its own. This has to come after the lock is released,
        // as FileReceived takes the same non-recursive mutex through CurrentConnection.
        if (next)
            FileReceived(std::move(*next));
    });
}

void WxRelayFileHandler::FileRefused(const std::string& name, size_t waiting)
{
    // A peer that floods the connection with files gets one queued call per
    // batch and a bounded list of names, not a call and a line for each.
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Read before this refusal is added: only the first of a batch finds both empty and queues
        // the call. Seven refusals before the GUI thread gets to it make one call, with five names
        // kept and two counted.
        queued = !m_refused.empty() || m_refusedUnnamed > 0;
        if (m_refused.size() < MaxRefusedNamed)
            m_refused.push_back(name);
        else
            ++m_refusedUnnamed;
        m_refusedWaiting = waiting;
    }
    if (queued)
        return;
    wxTheApp->CallAfter([this, alive = CurrentConnection()] {
        if (alive.lock())
            TellRefused();
    });
}

void WxRelayFileHandler::TellRefused()
{
    std::vector<std::string> names;
    size_t unnamed = 0, waiting = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Emptying both under the lock closes the batch, so the next refusal queues a new call.
        names.swap(m_refused);
        unnamed = std::exchange(m_refusedUnnamed, 0);
        waiting = m_refusedWaiting;
    }
    std::vector<std::string> lines;
    for (const std::string& name : names)
        lines.push_back(FillText(_("The supporter's file %s was refused: too many files wait for the save dialog "
                                   "(%s). Ask the supporter to send it again once they are saved.")
                                     .utf8_string(),
                                 {name, std::to_string(waiting)}));
    if (unnamed > 0)
        lines.push_back(
            FillText(_("Further files from the supporter refused: %s.").utf8_string(), {std::to_string(unnamed)}));
    // The lock is free by now, so a slow or re-entrant message callback cannot block the receive
    // thread. Seven refusals give six lines here: five names and one count.
    for (const std::string& line : lines) {
        Print(line);
        if (m_sessionMessages)
            m_sessionMessages(line);
    }
}

void WxRelayFileHandler::FileRequested()
{
    wxTheApp->CallAfter([this, alive = CurrentConnection()] {
        if (alive.lock())
            SendFileToViewer();
    });
}

void WxRelayFileHandler::SetConnection(RelayConnection* connection)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_connection = connection;
    // Replacing the token expires the weak references of calls queued for the previous connection.
    m_connectionAlive = connection != nullptr ? std::make_shared<bool>(true) : nullptr;
    // What an ended connection's dropped call did not tell is not this connection's.
    m_refused.clear();
    // A leftover name or count would make FileRefused take a call for queued already, and the new
    // connection's refusals would never be told.
    m_refusedUnnamed = 0;
}

void WxRelayFileHandler::SendFileToViewer()
{
    m_transfer.SendChosen([this](const std::string& name, const std::vector<uint8_t>& data, std::string& error) {
        // The stream waits here while the file goes out, so the connection stays.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_connection == nullptr) {
            error = "not connected";
            return false;
        }
        return m_connection->SendFile(name, data, error);
    });
}

std::optional<std::string> WxRelayFileHandler::ChooseSaveTarget(const std::string& suggestedName)
{
    // No wxFD_OVERWRITE_PROMPT here: the question about an existing file is ConfirmReplace's.
    wxFileDialog dialog(nullptr, _("Save file as"), wxEmptyString, wxString::FromUTF8(suggestedName),
                        _("All files (*.*)|*.*"), wxFD_SAVE, wxDefaultPosition, wxSize(600, 600));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

bool WxRelayFileHandler::ConfirmReplace(const std::string& path)
{
    // No is the default button, so a hasty Enter keeps the existing file.
    return wxMessageBox(wxString::FromUTF8(FillText(_("The file exists already:\n%s\nReplace?").utf8_string(), {path})),
                        wxMessageBoxCaptionStr, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) == wxYES;
}

std::optional<std::string> WxRelayFileHandler::ChooseFileToSend()
{
    wxFileDialog dialog(nullptr, _("Send file to the viewer"), wxEmptyString, wxEmptyString, _("All files (*.*)|*.*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxSize(600, 600));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

void WxRelayFileHandler::Notify(const std::string& text)
{
    wxMessageBox(wxString::FromUTF8(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}
