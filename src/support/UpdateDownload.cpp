/*
 * Downloads one package on a thread that the constructor starts, with progress and cancel passing
 * through atomics. The offer and the error are plain members, so they may be read only after the
 * thread has finished.
 */
#include "support/UpdateDownload.h"

#include <exception>
#include <new>

UpdateDownload::UpdateDownload(ProgUpdate::Settings settings, UpdateSelection::Choice choice)
{
    m_thread = std::thread(&UpdateDownload::Run, this, std::move(settings), std::move(choice));
}

UpdateDownload::~UpdateDownload()
{
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void UpdateDownload::Run(ProgUpdate::Settings settings, UpdateSelection::Choice choice)
{
    auto progress = [this](size_t received, size_t total) {
        m_received.store(received, std::memory_order_relaxed);
        m_total.store(total, std::memory_order_relaxed);
        return !m_cancel.load(std::memory_order_relaxed);
    };
    // Nothing above this thread would catch: a failure (a package too large
    // for memory) becomes the download's error instead of ending the program.
    try {
        m_offer = ProgUpdate(std::move(settings)).Download(choice, progress, m_error);
    } catch (const std::bad_alloc&) {
        m_offer.reset();
        m_error = "not enough memory for the package";
    } catch (const std::exception& e) {
        m_offer.reset();
        m_error = e.what();
    }
    // A cancel that comes after the offer was obtained does not discard it.
    if (m_cancel.load(std::memory_order_relaxed) && !m_offer)
        m_error = Cancelled;
    // Pairs with the acquire in Finished(): whoever sees true also sees the final m_offer and
    // m_error.
    m_finished.store(true, std::memory_order_release);
}

std::optional<ProgUpdate::Offer> UpdateDownload::Result(std::string& error)
{
    // A second call finds nothing to join and returns the same result again.
    if (m_thread.joinable())
        m_thread.join();
    error = m_error;
    return m_offer;
}
