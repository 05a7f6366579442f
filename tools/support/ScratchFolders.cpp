/*
 * Creates a uniquely named folder and points the XDG variables at two subfolders of it, so the
 * object has to exist before other code looks those variables up.
 */
#include "support/ScratchFolders.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

ScratchFolders::ScratchFolders(const std::string& tool)
{
    const std::string pattern = "/tmp/" + tool + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place and needs a writable, terminated string.
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) {
        m_path = name.data();
        setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
        std::error_code ec;
        if (!fs::create_directory(m_path / "config", ec) || !fs::create_directory(m_path / "data", ec)) {
            // An empty m_path makes Ok() false and gives the destructor nothing to remove.
            fs::remove_all(m_path, ec);
            m_path.clear();
        }
    }
}

ScratchFolders::~ScratchFolders()
{
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}
