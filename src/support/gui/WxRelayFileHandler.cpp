#include "support/gui/WxRelayFileHandler.h"

#include "support/RelayConnection.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

WxRelayFileHandler::WxRelayFileHandler(RelayFilePrompts* prompts)
    : m_transfer(prompts != nullptr ? *prompts : static_cast<RelayFilePrompts&>(*this))
{}

WxRelayFileHandler::~WxRelayFileHandler()
{
    m_alive.reset();
}

void WxRelayFileHandler::FileReceived(RelayProtocol::File file)
{
    std::weak_ptr<bool> alive = m_alive;
    // The receive thread never waits for the operator.
    wxTheApp->CallAfter([this, alive, received = std::move(file)] {
        if (alive.lock())
            m_transfer.SaveReceived(received);
    });
}

void WxRelayFileHandler::FileRequested()
{
    std::weak_ptr<bool> alive = m_alive;
    wxTheApp->CallAfter([this, alive] {
        if (alive.lock())
            SendChosen();
    });
}

void WxRelayFileHandler::SetConnection(RelayConnection* connection)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_connection = connection;
}

void WxRelayFileHandler::SendChosen()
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
    wxFileDialog dialog(nullptr, wxString::FromUTF8("Datei speichern unter"), wxEmptyString,
                        wxString::FromUTF8(suggestedName), "All Files (*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxSize(600, 600));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

std::optional<std::string> WxRelayFileHandler::ChooseFileToSend()
{
    wxFileDialog dialog(nullptr, wxString::FromUTF8("Datei zum Viewer senden"), wxEmptyString, wxEmptyString,
                        "All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxSize(600, 600));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

void WxRelayFileHandler::Notify(const std::string& text)
{
    wxMessageBox(wxString::FromUTF8(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}
