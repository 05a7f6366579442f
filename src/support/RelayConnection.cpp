/*
 * Keeps one TLS session with a support relay: it sends window images and files, and injects the
 * input that comes back. The caller's threads send, one thread receives and dispatches frames, and
 * a second, started only with an injector, releases held input when images stall or the focus is
 * lost. They meet in the flags under m_stateLock and are woken through m_stateChanged. Where locks
 * nest, the order is m_threadLock, m_sendLock, m_inputLock, m_stateLock; m_fileLock is taken on
 * its own. ConnectAndHello must succeed before images can go out, and SendImages then waits for
 * the viewer's ready frame.
 */
#include "support/RelayConnection.h"

#include "foundation/TextMark.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "support/RelayFileHandler.h"
#include "support/RelayInputInjector.h"
#include "support/RelayProtocol.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>

RelayConnection::RelayConnection(Endpoint endpoint, Clock& clock, RelayInputInjector* injector, RelayFileHandler* files,
                                 FocusCheck ownsFocus)
    : m_endpoint(std::move(endpoint)), m_clock(clock), m_injector(injector), m_files(files),
      m_ownsFocus(std::move(ownsFocus))
{
    // Without an injector m_held stays empty; HandleInput then returns at once and no stall watch
    // is started.
    if (m_injector)
        m_held.emplace(*m_injector);
}

RelayConnection::~RelayConnection()
{
    Disconnect();
}

// Disconnect comes first and joins the threads of an earlier connection, so neither of them works
// on the fields while they are reset. The hello is written before the receive thread exists, so no
// answer to the peer can overtake it.
bool RelayConnection::ConnectAndHello(std::string& error)
{
    Disconnect();
    error.clear();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_stop = false;
        m_ready = false;
        m_originX = m_originY = m_originWidth = m_originHeight = 0;
    }
    m_lastImageMicros = 0;
    {
        std::lock_guard<std::mutex> files(m_fileLock);
        m_fileBusy = false;
        m_waitingFiles.clear();
    }
    if (!m_stream.Connect(m_endpoint.host, m_endpoint.port, m_endpoint.caFile, SendTimeoutMs, error)) {
        Disconnect();
        return false;
    }
    const std::string hello = RelayProtocol::HelloText(m_endpoint.token, m_endpoint.machineId);
    if (!SendFrame(RelayProtocol::MsgHello, std::vector<uint8_t>(hello.begin(), hello.end()))) {
        error = TextMark("send hello failed");
        Disconnect();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // Set before the threads start: the stall watch leaves its loop when it finds this false,
        // and a receive thread that ends at once must not have its own false overwritten.
        m_connected = true;
        try {
            m_receiver = std::thread(&RelayConnection::ReceiveLoop, this);
            if (m_held)
                m_stallWatch = std::thread(&RelayConnection::StallWatch, this);
            return true;
        } catch (const std::system_error& e) {
            // Thrown on the sender's thread, where nothing would catch it.
            LogMessage(LogUserActions | LogMessageLevel, "RS: receive thread not started: %s", e.what());
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_failure = NoReceiveThread;
    }
    error = NoReceiveThread;
    // The receive thread may already be running if it was the stall watch that could not start;
    // this ends and joins it. m_threadLock had to be released first, because Disconnect takes it
    // too.
    Disconnect();
    return false;
}

std::string RelayConnection::Failure() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_failure;
}

bool RelayConnection::IsConnected() const
{
    return m_connected && m_stream.IsOpen();
}

bool RelayConnection::IsViewerReady() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_ready;
}

void RelayConnection::AllowControl(bool allowed)
{
    // The flag changes before the release. An event already being injected is released by EndInput
    // right after, and one still waiting for m_inputLock finds the flag off and is dropped.
    m_controlAllowed = allowed;
    if (!allowed)
        EndInput();
}

void RelayConnection::EndInput()
{
    std::lock_guard<std::mutex> lock(m_inputLock);
    EndInputLocked();
}

void RelayConnection::EndInputLocked()
{
    if (m_held && m_held->IsAnythingHeld()) {
        LogMessage(LogMessageLevel | LogUserActions, "RS: remote input ended, held keys and buttons released");
        m_held->ReleaseAll();
    }
    NoteHeldLocked();
}

// m_inputHeld repeats the state of m_held under m_stateLock, so the stall watch can read it
// without taking m_inputLock, which may be busy with an injection.
void RelayConnection::NoteHeldLocked()
{
    const bool held = m_held && m_held->IsAnythingHeld();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (held == m_inputHeld)
            return;
        m_inputHeld = held;
    }
    m_stateChanged.notify_all();
}

bool RelayConnection::ControlAllowed() const
{
    return m_controlAllowed;
}

// Takes neither m_threadLock nor m_sendLock, so it gets through while another thread is joining in
// Disconnect or blocked in a write.
void RelayConnection::Abort()
{
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_stop = true;
    }
    m_stateChanged.notify_all();
    m_stream.Abort();
}

void RelayConnection::Disconnect()
{
    std::lock_guard<std::mutex> threads(m_threadLock);
    // Must come before the joins, because the receive thread reads without a time-out. A thread
    // cannot join itself, so a call made on one of the two threads skips that join.
    Abort();
    m_connected = false;
    if (m_receiver.joinable() && m_receiver.get_id() != std::this_thread::get_id())
        m_receiver.join();
    if (m_stallWatch.joinable() && m_stallWatch.get_id() != std::this_thread::get_id())
        m_stallWatch.join();
    EndInput();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_ready = false;
    }
    // No writer is left inside the stream once the send lock is ours.
    std::lock_guard<std::mutex> send(m_sendLock);
    m_stream.Close();
}

bool RelayConnection::SendFrame(uint16_t type, const std::vector<uint8_t>& payload)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    return SendFrameLocked(type, payload);
}

bool RelayConnection::SendFrameLocked(uint16_t type, const std::vector<uint8_t>& payload)
{
    const auto header = RelayProtocol::EncodeHeader(type, static_cast<uint32_t>(payload.size()), m_sequence++,
                                                    RelayProtocol::TimeSince1601(Clock::WallMicros()));
    if (payload.size() <= SmallFrame) {
        // One write, so a small answer does not wait for the peer's delayed acknowledgement.
        std::vector<uint8_t> frame(header.begin(), header.end());
        frame.insert(frame.end(), payload.begin(), payload.end());
        return m_stream.WriteAll(frame.data(), frame.size(), SendTimeoutMs);
    }
    // A large payload is written separately, which spares copying it. Both writes run under the
    // same send lock, so no other frame can get between header and payload.
    return m_stream.WriteAll(header.data(), header.size(), SendTimeoutMs) &&
           m_stream.WriteAll(payload.data(), payload.size(), SendTimeoutMs);
}

// Blocks until the viewer is ready or the link ends. The send lock is then held for the whole
// batch, so a pong or a file waits until the last image is out.
bool RelayConnection::SendImages(const std::vector<RelayImage>& images, std::string& error)
{
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        m_stateChanged.wait(lock, [this] { return m_ready || m_stop || !m_connected; });
        if (!m_ready || m_stop)
            return false;
    }
    error.clear();
    // An empty batch succeeds but does not renew the input window, as m_lastImageMicros stays
    // unchanged.
    if (images.empty())
        return true;
    std::lock_guard<std::mutex> send(m_sendLock);
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // The viewer's pointer positions count from the first image of the batch. With that image
        // at 100,50 an event at 10,20 moves the pointer to 110,70.
        m_originX = images.front().x;
        m_originY = images.front().y;
        m_originWidth = images.front().width;
        m_originHeight = images.front().height;
    }
    // Images that stalled past the input window ended the remote input.
    const int64_t last = m_lastImageMicros;
    if (last != 0 && m_clock.NowMicros() - last > InputWindowMicros)
        EndInput();
    for (const RelayImage& image : images)
        if (!SendFrameLocked(RelayProtocol::MsgWindowsBlob, image.payload)) {
            error = TextMark("send window blob failed");
            return false;
        }
    {
        // Under the state lock, so the stall watch cannot miss the new image.
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_lastImageMicros = m_clock.NowMicros();
    }
    m_stateChanged.notify_all();
    return true;
}

bool RelayConnection::Stalled(int64_t lastImageMicros) const
{
    return lastImageMicros != 0 && m_clock.NowMicros() - lastImageMicros > InputWindowMicros;
}

// Sleeps under m_stateLock and works without it. The lock is dropped before input is released,
// because NoteHeldLocked takes m_stateLock while m_inputLock is held; taking them the other way
// round here could deadlock. After each such gap the loop starts over, since the flags may have
// changed.
void RelayConnection::StallWatch()
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    int64_t handled = 0; // the last image whose stall has been dealt with
    while (!m_stop && m_connected) {
        const int64_t last = m_lastImageMicros;
        const bool stallDue = last != 0 && last != handled;
        if (stallDue && Stalled(last)) {
            // One stall is handled once. Without this the same old image would count as due again
            // and the loop would spin until the next one.
            handled = last;
            lock.unlock();
            {
                std::lock_guard<std::mutex> input(m_inputLock);
                // An image may have come while the lock was free.
                if (Stalled(m_lastImageMicros))
                    EndInputLocked();
            }
            lock.lock();
            continue;
        }
        // A key held when another program's window takes the focus would
        // stay down until the supporter's next event.
        const bool watchFocus = m_ownsFocus && m_inputHeld;
        if (watchFocus) {
            lock.unlock();
            const bool ours = m_ownsFocus();
            if (!ours)
                EndInput();
            lock.lock();
            if (!ours)
                continue;
        }
        int64_t deadline = INT64_MAX;
        if (stallDue)
            deadline = last + InputWindowMicros + 1;
        if (watchFocus)
            deadline = std::min(deadline, m_clock.NowMicros() + FocusPollMicros);
        // Nothing is due, so only a notification matters: a new image, a change in held input, or
        // the end of the link.
        if (deadline == INT64_MAX)
            m_stateChanged.wait(lock);
        else
            m_clock.WaitUntil(lock, m_stateChanged, deadline);
    }
}

bool RelayConnection::SendFile(const std::string& name, const std::vector<uint8_t>& data, std::string& error)
{
    if (data.empty() || data.size() > RelayProtocol::MaxFileSize) {
        error = data.empty() ? TextMark("empty file") : TextMark("file too large (max 50 MB)");
        return false;
    }
    // Packing happens before SendFrame takes the send lock, so images are not held up by it.
    const auto payload = RelayProtocol::EncodeFile(name, data);
    if (!payload) {
        error = PackFailed;
        return false;
    }
    if (!SendFrame(RelayProtocol::MsgFileToViewer, *payload)) {
        error = TextMark("send file failed");
        return false;
    }
    return true;
}

void RelayConnection::ReceiveLoop()
{
    std::vector<uint8_t> payload;
    for (;;) {
        uint8_t head[RelayProtocol::HeaderSize];
        if (!m_stream.ReadAll(head, sizeof(head), -1))
            break; // error, abort or the relay's orderly close
        const auto header = RelayProtocol::DecodeHeader(head);
        if (!header)
            break; // out of step with the relay: nothing after it can be trusted
        // Checked before the buffer is sized, because the length comes from the peer.
        if (header->length > RelayProtocol::MaxInboundPayload(header->type)) {
            LogMessage(LogUserActions | LogError, "RS: frame of type %u with %u bytes refused", header->type,
                       header->length);
            break;
        }
        // This thread has no one above it to catch: a failure ends the session, not the program.
        try {
            payload.assign(header->length, 0);
            if (header->length > 0 && !m_stream.ReadAll(payload.data(), payload.size(), -1))
                break;
            {
                std::lock_guard<std::mutex> lock(m_stateLock);
                if (m_stop)
                    break;
            }
            HandleFrame(header->type, payload);
        } catch (const std::exception& e) {
            LogMessage(LogUserActions | LogError, "RS: receiving failed: %s", e.what());
            break;
        }
    }
    EndInput();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // Changed under the lock, or a thread that has just tested its wait condition but is not
        // yet asleep would miss the notification.
        m_connected = false;
    }
    m_stateChanged.notify_all();
    // A sender blocked on the socket fails now instead of at its time-out.
    m_stream.Abort();
}

void RelayConnection::HandleFrame(uint16_t type, const std::vector<uint8_t>& payload)
{
    switch (type) {
    case RelayProtocol::MsgViewerReady:
        // The answer goes out before any image may follow it.
        if (SendFrame(RelayProtocol::MsgClientReady, {1}))
            LogMessage(LogMessageLevel | LogUserActions, "RS: Sent MsgClientReady");
        // SendImages waits for this flag, so setting it after the answer is what keeps images
        // behind it.
        MarkReady();
        break;
    case RelayProtocol::MsgPing:
        SendFrame(RelayProtocol::MsgPong, {1});
        break;
    case RelayProtocol::MsgFileRequest:
        if (m_files)
            m_files->FileRequested();
        break;
    case RelayProtocol::MsgFileToClient:
        // The operator decides on each file in the save dialog.
        if (m_files)
            TakeFile(payload);
        break;
    case RelayProtocol::MsgInputEvent:
        HandleInput(payload);
        break;
    // The payload has been read in full by now, so an unknown type can be passed over without
    // losing step.
    default:
        break;
    }
}

// With MaxWaitingFiles at 2, the first file goes to the handler, the second and third wait, and a
// fourth is refused. Room found by the first check cannot vanish before the push, because files
// are added on the receive thread alone and FileHandled only takes them away.
void RelayConnection::TakeFile(const std::vector<uint8_t>& payload)
{
    const auto full = [this] {
        std::lock_guard<std::mutex> lock(m_fileLock);
        return m_fileBusy && m_waitingFiles.size() >= MaxWaitingFiles;
    };
    // Not even unpacked when no room is left for it; the operator learns
    // which file is lost, so the supporter can be asked for it again.
    if (full()) {
        const std::optional<std::string> name = RelayProtocol::DecodeFileName(payload.data(), payload.size());
        if (!name)
            return;
        LogMessage(LogUserActions | LogError,
                   "RS: file from the supporter refused: %s (%zu files wait for the operator)", name->c_str(),
                   MaxWaitingFiles);
        m_files->FileRefused(*name, MaxWaitingFiles);
        return;
    }
    auto file = RelayProtocol::DecodeFile(payload.data(), payload.size());
    if (!file)
        return;
    {
        std::lock_guard<std::mutex> lock(m_fileLock);
        if (m_fileBusy) {
            m_waitingFiles.push_back(std::move(*file));
            return;
        }
        m_fileBusy = true;
    }
    // Called without m_fileLock, so the handler can call FileHandled from inside without blocking
    // itself.
    m_files->FileReceived(std::move(*file));
}

std::optional<RelayProtocol::File> RelayConnection::FileHandled()
{
    std::lock_guard<std::mutex> lock(m_fileLock);
    if (m_waitingFiles.empty()) {
        m_fileBusy = false;
        return std::nullopt;
    }
    // m_fileBusy stays true, because this file goes to the handler next. Clearing it would let a
    // newly arrived file reach the handler at the same time.
    RelayProtocol::File next = std::move(m_waitingFiles.front());
    m_waitingFiles.pop_front();
    return next;
}

void RelayConnection::MarkReady()
{
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_ready = true;
    }
    m_stateChanged.notify_all();
}

// Consent, image age and focus are tested before the decoded event is looked at, so even an
// unreadable one releases held input when a test fails. What passes is injected under m_inputLock,
// with pointer positions shifted by the image origin.
void RelayConnection::HandleInput(const std::vector<uint8_t>& payload)
{
    if (!m_held)
        return;
    if (!m_controlAllowed) {
        EndInput();
        return;
    }
    const auto event = RelayProtocol::DecodeInputEvent(payload.data(), payload.size());
    const int64_t last = m_lastImageMicros;
    if (last == 0 || m_clock.NowMicros() - last > InputWindowMicros) {
        EndInput();
        return;
    }
    // Injected input goes to whatever window has the focus: never to another program's.
    if (m_ownsFocus && !m_ownsFocus()) {
        EndInput();
        return;
    }
    if (!event)
        return;
    std::lock_guard<std::mutex> inject(m_inputLock);
    // Control may have been taken back while this event waited for the lock.
    if (!m_controlAllowed)
        return;
    // Goes through m_held and not m_injector, so that EndInputLocked knows what is down and has to
    // be released.
    RelayInputInjector& injector = *m_held;
    int32_t ox, oy, width, height;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        ox = m_originX;
        oy = m_originY;
        width = m_originWidth;
        height = m_originHeight;
    }
    using P = RelayProtocol;
    const bool pointer = event->kind == P::MouseMove || event->kind == P::ButtonDown || event->kind == P::ButtonUp ||
                         event->kind == P::Wheel;
    if (pointer) {
        // The far edge is outside: in an image 800 wide, x 799 counts and 800 does not.
        const bool inside = event->x >= 0 && event->y >= 0 && event->x < width && event->y < height;
        // A held button is let go wherever the pointer is.
        const bool release = event->kind == P::ButtonUp && m_held->IsButtonHeld(event->button);
        if (!inside && !release)
            return;
        // A button let go outside, say at x -5 after a drag, is released where the pointer last
        // was, without moving it there.
        if (inside)
            injector.MovePointer(ox + event->x, oy + event->y);
    }
    switch (event->kind) {
    case P::ButtonDown:
    case P::ButtonUp:
        if (event->button >= 1 && event->button <= 3)
            injector.Button(event->button, event->kind == P::ButtonDown);
        break;
    case P::Wheel:
        if (event->wheel != 0)
            injector.Wheel(event->wheel);
        break;
    case P::KeyDown:
    case P::KeyUp:
        injector.Key(event->key, event->character, event->kind == P::KeyDown);
        break;
    default:
        break;
    }
    // The returns above come before anything is injected, so they leave the held state as it was
    // and can skip this.
    NoteHeldLocked();
}
