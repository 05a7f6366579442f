/*
 * Runs a remote-support session without blocking its caller. Calls on m_session are queued to one
 * worker thread, which runs them in order; their results come back through m_post, and only there
 * and in the public methods do the state, the messages and the stream change. The state goes from
 * Idle through Starting to Running, and through Ending back to Idle. Failures of the stream are
 * noticed when Poll or SubmitFrame is called.
 */
#include "support/RemoteSupportController.h"

#include "foundation/TextMark.h"

#include <system_error>

RemoteSupportController::RemoteSupportController(RemoteSupportSession& session, StreamFactory factory, Post post,
                                                 std::function<void()> changed)
    : m_session(session), m_factory(std::move(factory)), m_post(std::move(post)), m_changed(std::move(changed)),
      m_self(std::make_shared<RemoteSupportController*>(this))
{
    // Started last, when the queue, its lock and m_self are ready for the worker.
    m_worker = std::thread(&RemoteSupportController::WorkerLoop, this);
}

RemoteSupportController::~RemoteSupportController()
{
    StopStream();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Whatever is queued still runs; the close goes last.
        m_requests.push_back([this] { m_session.Stop(); });
        m_quit = true;
    }
    m_queueSignal.notify_one();
    // Queued requests use this object, so it must not go before they have run. Answers still
    // posted after that find m_self gone and do nothing.
    m_worker.join();
}

void RemoteSupportController::Queue(std::function<void()> request)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_requests.push_back(std::move(request));
    }
    m_queueSignal.notify_one();
}

void RemoteSupportController::WorkerLoop()
{
    for (;;) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            m_queueSignal.wait(lock, [this] { return m_quit || !m_requests.empty(); });
            // Tests the queue, not m_quit: after the quit signal the loop goes on until the last
            // request, the close, has run.
            if (m_requests.empty())
                return;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        request();
    }
}

void RemoteSupportController::Answer(std::function<void()> call)
{
    // The weak pointer lets a late answer see that the controller is gone. This holds only if
    // m_post runs its calls on the thread that destroys the controller.
    std::weak_ptr<RemoteSupportController*> self = m_self;
    m_post([self, call = std::move(call)] {
        if (self.lock())
            call();
    });
}

// Also a session's reason: its own refusals are marked texts; the server's
// and the secure link's words come back as they are.
std::string RemoteSupportController::Tr(const char* english) const
{
    return m_translate ? m_translate(english) : english;
}

void RemoteSupportController::Start()
{
    if (m_state != State::Idle)
        return;
    m_state = State::Starting;
    m_changed();
    Queue([this] {
        RemoteSupportSessionInfo info;
        std::string error;
        const bool ok = m_session.Start(info, error);
        Answer([this, ok, info, error] {
            if (m_state != State::Starting)
                return; // ended meanwhile; its close request follows this open on the worker
            if (!ok) {
                // Added before GoIdle, whose m_changed call then shows the text together with the
                // idle state.
                m_messages += FillText(Tr("Remote start failed: %s"), {Tr(error.c_str())});
                GoIdle();
                return;
            }
            m_state = State::Running;
            m_pin = info.pin;
            m_expiresAt = info.expires_at_utc;
            m_messages.clear();
            std::string failure;
            // A std::system_error while the stream is made, such as a thread that cannot start,
            // ends the session like any other stream failure.
            try {
                m_stream = m_factory ? m_factory(info) : nullptr;
                if (m_stream)
                    failure = m_stream->StartError();
            } catch (const std::system_error& e) {
                failure = e.what();
            }
            if (!failure.empty()) {
                EndForFailure(failure);
                return;
            }
            // Consent given while the session was still starting had no stream to go to and is
            // passed on now.
            if (m_stream)
                m_stream->AllowControl(m_controlAllowed);
            m_changed();
        });
    });
}

// True means that the stream has been destroyed and the session is ending, so callers must not go
// on with either.
bool RemoteSupportController::StreamFailed()
{
    if (!m_stream || m_state != State::Running)
        return false;
    const std::string failure = m_stream->StartError();
    if (failure.empty())
        return false;
    // The text is a copy, which matters because EndForFailure destroys the stream before using it.
    EndForFailure(failure);
    return true;
}

void RemoteSupportController::EndForFailure(const std::string& failure)
{
    // No stream without its threads: the session the server opened goes again.
    StopStream();
    m_messages += FillText(Tr("Remote start failed: %s"), {Tr(failure.c_str())});
    EndSession(true);
}

void RemoteSupportController::Poll()
{
    // With m_pollBusy only one poll is under way: when the server answers more slowly than Poll is
    // called, the calls in between do nothing instead of filling the queue.
    if (StreamFailed() || m_state != State::Running || m_pollBusy)
        return;
    m_pollBusy = true;
    Queue([this] {
        bool hasCommand = false;
        RemoteSupportSession::RemoteCommand command;
        std::string error;
        const bool ok = m_session.Poll(hasCommand, command, error);
        // Read on the worker right after the poll, so the answer does not touch m_session.
        const bool running = m_session.IsRunning();
        Answer([this, ok, running, error] {
            // Cleared before the state test; a session ended during the poll would otherwise leave
            // polling blocked for the next one.
            m_pollBusy = false;
            if (m_state != State::Running)
                return;
            // Tested before ok, so an ended session is reported as such and not as a poll error.
            if (!running) {
                StopStream();
                GoIdle();
                m_messages += Tr("The session has been ended by the server.");
                m_changed();
            } else if (!ok) {
                m_messages += FillText(Tr("Poll error: %s"), {Tr(error.c_str())});
                m_changed();
            }
        });
    });
}

void RemoteSupportController::Extend()
{
    if (m_state != State::Running)
        return;
    Queue([this] {
        std::string error;
        const bool ok = m_session.Extend(error);
        Answer([this, ok, error] {
            if (!ok) {
                m_messages += FillText(Tr("Extend failed: %s"), {Tr(error.c_str())});
                m_changed();
            }
        });
    });
}

void RemoteSupportController::End()
{
    // Ending while Starting is allowed: the close is queued behind the open, and the open's answer
    // finds the state changed and does nothing.
    if (m_state == State::Idle || m_state == State::Ending)
        return;
    EndSession(false);
}

// The stream stops at once, but Idle comes only after the worker has closed the session, so Start
// is refused until then. keepMessages lets a failure text outlast the close.
void RemoteSupportController::EndSession(bool keepMessages)
{
    StopStream();
    m_state = State::Ending;
    m_changed();
    Queue([this, keepMessages] {
        m_session.Stop();
        Answer([this, keepMessages] {
            GoIdle();
            if (!keepMessages)
                m_messages.clear();
            m_changed();
        });
    });
}

void RemoteSupportController::AddMessage(const std::string& text)
{
    // Puts the text on a line of its own: "a" followed by "b" gives "a", a line break and "b".
    if (!m_messages.empty() && m_messages.back() != '\n')
        m_messages += '\n';
    m_messages += text;
    m_changed();
}

void RemoteSupportController::SubmitFrame(CaptureFrame frame)
{
    // The order matters: StreamFailed may destroy the stream, so m_stream is tested after it. A
    // frame without a stream is dropped.
    if (!StreamFailed() && m_stream)
        m_stream->Submit(std::move(frame));
}

void RemoteSupportController::AllowControl(bool allowed)
{
    m_controlAllowed = allowed;
    if (m_stream)
        m_stream->AllowControl(allowed);
}

void RemoteSupportController::StopStream()
{
    if (!m_stream)
        return;
    // Consent is withdrawn first, so that it is already gone while Stop waits for the stream to
    // end.
    m_stream->AllowControl(false);
    m_stream->Stop();
    m_stream.reset();
}

void RemoteSupportController::GoIdle()
{
    m_state = State::Idle;
    m_pin.clear();
    m_expiresAt.clear();
    // Consent does not carry over: the next session starts without control until it is allowed
    // again.
    m_controlAllowed = false;
    m_changed();
}
