#pragma once

#include "support/RelayConnection.h"
#include "support/RelayInputInjector.h"
#include "support/RelaySender.h"
#include "support/RemoteStream.h"

#include <memory>
#include <string>

// A session's stream through the relay: the TLS connection and the sender
// thread that feeds it, started on construction.
class RelayStream final : public RemoteStream {
public:
    // injector may be null: view only.
    RelayStream(RelayConnection::Endpoint endpoint, Clock& clock, std::unique_ptr<RelayInputInjector> injector,
                RelayFileHandler* files, RelayConnection::FocusCheck ownsFocus = nullptr);
    ~RelayStream() override;

    void Submit(CaptureFrame frame) override;
    void AllowControl(bool allowed) override;
    void Stop() override;
    std::string StartError() const override { return m_startError.empty() ? m_connection.Failure() : m_startError; }
    RelayConnection& Connection() { return m_connection; }

private:
    RelayFileHandler* const m_files;
    std::unique_ptr<RelayInputInjector> m_injector;
    RelayConnection m_connection;
    RelaySender m_sender;
    std::string m_startError;
};
