#pragma once

#include "support/ProgUpdate.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

// One package download on a thread of its own, so the GUI can show its
// progress and cancel it. The result is read once the download finished.
class UpdateDownload {
public:
    // The error of a download the operator cancelled.
    static constexpr const char* Cancelled = "cancelled";

    UpdateDownload(ProgUpdate::Settings settings, UpdateSelection::Choice choice);
    // Cancels a running download and waits for its thread.
    ~UpdateDownload();
    UpdateDownload(const UpdateDownload&) = delete;
    UpdateDownload& operator=(const UpdateDownload&) = delete;

    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    size_t Received() const { return m_received.load(std::memory_order_relaxed); }
    size_t Total() const { return m_total.load(std::memory_order_relaxed); }
    void Cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    // Waits for the end; the verified package, or none with the error.
    std::optional<ProgUpdate::Offer> Result(std::string& error);

private:
    void Run(ProgUpdate::Settings settings, UpdateSelection::Choice choice);

    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<size_t> m_received{0};
    std::atomic<size_t> m_total{0};
    std::optional<ProgUpdate::Offer> m_offer; // written by the thread before m_finished
    std::string m_error;
    std::thread m_thread;
};
