#include "support/RelayStream.h"

RelayStream::RelayStream(RelayConnection::Endpoint endpoint, Clock& clock, std::unique_ptr<RelayInputInjector> injector,
                         RelayFileHandler* files)
    : m_injector(std::move(injector)), m_connection(std::move(endpoint), clock, m_injector.get(), files),
      m_sender(m_connection, clock)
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
