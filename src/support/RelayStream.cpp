/*
 * Ties a relay connection, its input injector and the sender thread together for one session;
 * frames go to the sender, control consent straight to the connection.
 */
#include "support/RelayStream.h"

#include "support/RelayFileHandler.h"

RelayStream::RelayStream(RelayConnection::Endpoint endpoint, Clock& clock, std::unique_ptr<RelayInputInjector> injector,
                         RelayFileHandler* files, RelayConnection::FocusCheck ownsFocus)
    : m_files(files), m_injector(std::move(injector)),
      m_connection(std::move(endpoint), clock, m_injector.get(), files, std::move(ownsFocus)),
      m_sender(m_connection, clock)
{
    // Set before the sender starts, so the handler knows the connection before any traffic.
    if (m_files)
        m_files->SetConnection(&m_connection);
    m_sender.Start(m_startError);
}

RelayStream::~RelayStream()
{
    // The worker must end before the connection is withdrawn and destroyed.
    Stop();
    if (m_files)
        m_files->SetConnection(nullptr);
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
