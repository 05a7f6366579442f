#include "support/RelayStream.h"

RelayStream::RelayStream(RelayConnection::Endpoint endpoint, Clock& clock, RelayInputInjector* injector,
                         RelayFileHandler* files)
    : m_connection(std::move(endpoint), clock, injector, files), m_sender(m_connection, clock)
{
    m_sender.Start();
}

RelayStream::~RelayStream()
{
    Stop();
}

void RelayStream::Submit(CaptureFrame frame)
{
    m_sender.Submit(std::move(frame));
}

void RelayStream::AllowControl(bool allowed)
{
    m_connection.AllowControl(allowed);
}

void RelayStream::Stop()
{
    m_sender.Stop();
}
