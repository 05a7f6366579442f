#pragma once

#include "support/RelayFileHandler.h"
#include "support/RelayFilePrompts.h"
#include "support/RelayFileTransfer.h"

#include <memory>
#include <mutex>

// The viewer's file traffic on the GUI thread: the receive thread's calls are
// queued to the application and run there with the toolkit's file dialogs.
// Calls still queued when their connection ends or the handler goes are
// dropped, so nothing of an ended session asks the operator anything.
class WxRelayFileHandler final : public RelayFileHandler, private RelayFilePrompts {
public:
    // prompts: null for the toolkit's dialogs and message boxes.
    explicit WxRelayFileHandler(RelayFilePrompts* prompts = nullptr);
    ~WxRelayFileHandler() override;
    WxRelayFileHandler(const WxRelayFileHandler&) = delete;
    WxRelayFileHandler& operator=(const WxRelayFileHandler&) = delete;

    void FileReceived(RelayProtocol::File file) override;
    void FileRequested() override;
    void SetConnection(RelayConnection* connection) override;

    // The operator sends a file of their choice to the viewer. GUI thread.
    void SendFileToViewer();

private:
    std::optional<std::string> ChooseSaveTarget(const std::string& suggestedName) override;
    bool ConfirmReplace(const std::string& path) override;
    std::optional<std::string> ChooseFileToSend() override;
    void Notify(const std::string& text) override;
    std::weak_ptr<bool> CurrentConnection();

    RelayFileTransfer m_transfer;
    std::mutex m_lock; // guards the connection and its token against the stream's end
    RelayConnection* m_connection = nullptr;
    // Lives as long as m_connection; queued calls hold it weakly.
    std::shared_ptr<bool> m_connectionAlive;
};
