#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A private folder under /tmp, removed with all it holds when it goes. Tests
// may take the owner's rights away from it; they are given back first.
class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Makes /tmp/<prefix>XXXXXX; false when that fails.
    bool Create(const std::string& prefix)
    {
        Remove();
        std::string name = "/tmp/" + prefix + "XXXXXX";
        if (mkdtemp(name.data()) == nullptr)
            return false;
        m_path = name;
        return true;
    }

    void Remove()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
        m_path.clear();
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
