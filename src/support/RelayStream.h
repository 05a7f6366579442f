#pragma once

#include "support/RelayConnection.h"
#include "support/RelaySender.h"
#include "support/RemoteStream.h"

// A session's stream through the relay: the TLS connection and the sender
// thread that feeds it, started on construction.
class RelayStream final : public RemoteStream {
public:
    RelayStream(RelayConnection::Endpoint endpoint, Clock& clock, RelayInputInjector* injector,
                RelayFileHandler* files);
    ~RelayStream() override;

    void Submit(CaptureFrame frame) override;
    void AllowControl(bool allowed) override;
    void Stop() override;
    RelayConnection& Connection() { return m_connection; }

private:
    RelayConnection m_connection;
    RelaySender m_sender;
};
