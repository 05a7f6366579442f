#include "support/gui/WxRelayFileHandler.h"

#include "foundation/FormatString.h"
#include "support/RelayConnection.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

WxRelayFileHandler::WxRelayFileHandler(RelayFilePrompts* prompts)
    : m_transfer(prompts != nullptr ? *prompts : static_cast<RelayFilePrompts&>(*this))
{}

WxRelayFileHandler::~WxRelayFileHandler()
{
    std::lock_guard<std::mutex> lock(m_lock);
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
        m_transfer.SaveReceived(received);
        // The connection hands on the supporter's next file only now.
        std::optional<RelayProtocol::File> next;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_connection != nullptr && m_connectionAlive == alive.lock())
                next = m_connection->FileHandled();
        }
        if (next)
            FileReceived(std::move(*next));
    });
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
    m_connectionAlive = connection != nullptr ? std::make_shared<bool>(true) : nullptr;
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
    wxFileDialog dialog(nullptr, wxString::FromUTF8("Datei speichern unter"), wxEmptyString,
                        wxString::FromUTF8(suggestedName), "All Files (*.*)|*.*", wxFD_SAVE, wxDefaultPosition,
                        wxSize(600, 600));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

bool WxRelayFileHandler::ConfirmReplace(const std::string& path)
{
    return wxMessageBox(wxString::FromUTF8(FormatString("Die Datei existiert bereits:\n%s\nErsetzen?", path.c_str())),
                        wxMessageBoxCaptionStr, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) == wxYES;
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
