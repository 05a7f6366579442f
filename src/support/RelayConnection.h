#pragma once

#include "foundation/TextMark.h"

#include "support/HeldRemoteInput.h"
#include "support/RelayLink.h"
#include "support/RelayProtocol.h"
#include "support/TlsStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class Clock;
class RelayFileHandler;
class RelayInputInjector;

// The client end of the remote-support relay over TLS: hello with the
// session token, a receive thread that answers readiness and pings, injects
// the viewer's input (only with consent, only after an image and inside it)
// and hands files on, and window images sent once the viewer is ready.
class RelayConnection final : public RelayLink {
public:
    static constexpr uint16_t DefaultPort = 9443;
    static constexpr int SendTimeoutMs = 15000;
    // Input older than this after the last image is dropped.
    static constexpr int64_t InputWindowMicros = 2000000;
    // How often the stall watch looks at the focus while remote input is held.
    static constexpr int64_t FocusPollMicros = 100000;

    struct Endpoint {
        std::string host;
        uint16_t port = DefaultPort;
        std::string caFile; // empty: the system's authorities
        std::string token;  // the session token
        std::string machineId;
    };

    // True while one of the program's own windows has the input focus;
    // called on the receive thread, so it must not touch the toolkit.
    using FocusCheck = std::function<bool()>;

    // injector and files may be null (view only, no file traffic). Without
    // ownsFocus input is injected whatever window has the focus.
    RelayConnection(Endpoint endpoint, Clock& clock, RelayInputInjector* injector, RelayFileHandler* files,
                    FocusCheck ownsFocus = nullptr);
    ~RelayConnection() override;

    bool ConnectAndHello(std::string& error) override;
    bool IsConnected() const override;
    bool SendImages(const std::vector<RelayImage>& images, std::string& error) override;
    void Disconnect() override;
    void Abort() override;
    std::string Failure() const override;
    static constexpr const char* NoReceiveThread = TextMark("ReceiveThread Create() failed");

    // A file to the viewer; the name is reduced to its last component.
    // error is PackFailed when the data could not be packed.
    bool SendFile(const std::string& name, const std::vector<uint8_t>& data, std::string& error);
    static constexpr const char* PackFailed = TextMark("file not packed");
    // The file handed to the file handler has been saved or turned down:
    // the next file that waited, which the caller hands to the handler, or
    // none, and the next to come goes to the handler at once. Any thread.
    std::optional<RelayProtocol::File> FileHandled();
    // Files kept for the operator while one is with the handler; more are dropped.
    static constexpr size_t MaxWaitingFiles = 2;
    // The operator's consent to remote control; off until given.
    void AllowControl(bool allowed);
    bool ControlAllowed() const;
    bool IsViewerReady() const;

private:
    static constexpr size_t SmallFrame = 65536;
    bool SendFrame(uint16_t type, const std::vector<uint8_t>& payload);
    // The caller holds m_sendLock.
    bool SendFrameLocked(uint16_t type, const std::vector<uint8_t>& payload);
    void ReceiveLoop();
    void HandleFrame(uint16_t type, const std::vector<uint8_t>& payload);
    void MarkReady();
    void TakeFile(const std::vector<uint8_t>& payload);
    void HandleInput(const std::vector<uint8_t>& payload);
    // Remote input ended (control taken back, images stalled, the link
    // gone): every key and button the supporter holds is let go.
    void EndInput();
    // The caller holds m_inputLock.
    void EndInputLocked();
    bool Stalled(int64_t lastImageMicros) const;
    // Lets go of held input once images stall or another program's window
    // takes the focus, even when no further input or image comes to notice it.
    void StallWatch();
    // The caller holds m_inputLock; wakes the stall watch when input begins to be held.
    void NoteHeldLocked();

    const Endpoint m_endpoint;
    Clock& m_clock;
    RelayInputInjector* const m_injector;
    RelayFileHandler* const m_files;
    const FocusCheck m_ownsFocus;

    TlsStream m_stream;
    std::mutex m_sendLock; // one whole frame and its sequence number at a time
    uint32_t m_sequence = 1;

    mutable std::mutex m_stateLock; // never held while taking m_sendLock
    std::condition_variable m_stateChanged;
    bool m_ready = false;
    bool m_stop = false;
    int32_t m_originX = 0, m_originY = 0, m_originWidth = 0, m_originHeight = 0;
    std::string m_failure; // stays once set: no reconnect mends it

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_controlAllowed{false};
    // A file is with the handler: one at a time, the next few wait for it.
    std::mutex m_fileLock;
    bool m_fileBusy = false;
    std::deque<RelayProtocol::File> m_waitingFiles;
    std::atomic<int64_t> m_lastImageMicros{0}; // 0: no image on this connection yet

    std::mutex m_inputLock; // one injection (or release) at a time, from any thread
    std::optional<HeldRemoteInput> m_held;
    bool m_inputHeld = false; // m_held holds something; written under both locks

    std::mutex m_threadLock; // Disconnect may run on two threads at once
    std::thread m_receiver;
    std::thread m_stallWatch;
};
