/*
 * Hands out the active store of the macro and icon folder texts: the registered one, or an
 * in-memory fallback while none is set. The pointer is not owned, so a registered store must
 * outlive its use.
 */
#include "foundation/FolderSettings.h"

#include <atomic>
#include <mutex>

namespace {

// Used until the general settings register themselves (tools and tests).
class BuiltInFolderSettings final : public FolderSettings {
public:
    std::string GetMacroDir() const override
    {
        std::lock_guard<std::mutex> lock(m_);
        return m_macroDir;
    }
    void SetMacroDir(const std::string& dir) override
    {
        std::lock_guard<std::mutex> lock(m_);
        m_macroDir = dir;
    }
    std::string GetIconDir() const override
    {
        std::lock_guard<std::mutex> lock(m_);
        return m_iconDir;
    }
    void SetIconDir(const std::string& dir) override
    {
        std::lock_guard<std::mutex> lock(m_);
        m_iconDir = dir;
    }

private:
    // Guards both texts; the getters return copies, so no reference outlives the lock.
    mutable std::mutex m_;
    std::string m_macroDir;
    std::string m_iconDir;
};

BuiltInFolderSettings& BuiltIn()
{
    // Built on first use; its texts survive while another store is active.
    static BuiltInFolderSettings settings;
    return settings;
}

std::atomic<FolderSettings*> g_active{nullptr};

} // namespace

void FolderSettings::SetActive(FolderSettings* settings)
{
    g_active.store(settings, std::memory_order_release);
}

FolderSettings& FolderSettings::Active()
{
    FolderSettings* s = g_active.load(std::memory_order_acquire);
    return s != nullptr ? *s : BuiltIn();
}
