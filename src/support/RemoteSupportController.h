#pragma once

#include "support/CaptureFrame.h"
#include "support/RemoteStream.h"
#include "support/RemoteSupportSession.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// What the remote-support dialog does, without the dialog: session requests
// run on a worker thread of their own (the GUI thread never waits for the
// server) and their results come back through post on the GUI thread. The
// stream starts when the session is open and stops when it ends, here or
// on the server (410). Every call but the worker's is on the GUI thread.
class RemoteSupportController {
public:
    enum class State { Idle, Starting, Running, Ending };
    // Runs a call on the GUI thread later; calls for a controller that is gone are dropped here.
    using Post = std::function<void(std::function<void()>)>;
    using StreamFactory = std::function<std::unique_ptr<RemoteStream>(const RemoteSupportSessionInfo&)>;

    RemoteSupportController(RemoteSupportSession& session, StreamFactory factory, Post post,
                            std::function<void()> changed);
    // Ends a running session (its close request is still sent) and joins the worker.
    ~RemoteSupportController();
    RemoteSupportController(const RemoteSupportController&) = delete;
    RemoteSupportController& operator=(const RemoteSupportController&) = delete;

    void Start();
    // Turns an English text of the stream into the operator's language.
    void SetTranslator(std::function<std::string(const std::string&)> translate) { m_translate = std::move(translate); }
    void Poll();
    void Extend();
    void End();
    // A line for the operator in the session's message window, until the next session starts.
    void AddMessage(const std::string& text);
    // A capture for the viewer; ignored unless streaming.
    void SubmitFrame(CaptureFrame frame);
    void AllowControl(bool allowed);

    State GetState() const { return m_state; }
    bool IsStreaming() const { return m_stream != nullptr; }
    bool ControlAllowed() const { return m_controlAllowed; }
    const std::string& Pin() const { return m_pin; }
    const std::string& ExpiresAt() const { return m_expiresAt; }
    const std::string& Messages() const { return m_messages; }

private:
    void Queue(std::function<void()> request);
    void WorkerLoop();
    // Hands a result to the GUI thread unless this controller has gone.
    void Answer(std::function<void()> call);
    void StopStream();
    // Ends the session; keepMessages: what went wrong stays shown.
    void EndSession(bool keepMessages);
    // The stream has failed for good: the session ends and says why.
    bool StreamFailed();
    void EndForFailure(const std::string& failure);
    void GoIdle();
    // An operator text in the session's language.
    std::string Tr(const char* english) const;

    RemoteSupportSession& m_session;
    const StreamFactory m_factory;
    const Post m_post;
    const std::function<void()> m_changed;
    std::function<std::string(const std::string&)> m_translate;
    const std::shared_ptr<RemoteSupportController*> m_self; // the posted calls' weak way back

    State m_state = State::Idle;
    bool m_pollBusy = false;
    bool m_controlAllowed = false;
    std::string m_pin, m_expiresAt, m_messages;
    std::unique_ptr<RemoteStream> m_stream;

    std::mutex m_queueLock;
    std::condition_variable m_queueSignal;
    std::deque<std::function<void()>> m_requests;
    bool m_quit = false;
    std::thread m_worker;
};
