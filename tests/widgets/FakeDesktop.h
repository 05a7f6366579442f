/*
 * Gives a test a desktop environment of its own by pointing environment variables into a temporary
 * folder. The variables are saved first, then the folder is created, then they are set, and
 * programs started by the test inherit them. The FAKE_ settings start out unset except the log
 * path, so a test sets what it needs after construction.
 */
#pragma once

#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A private HOME and XDG_DATA_HOME, and the stand-ins of xdg-open, xdg-mime
// and xdg-user-dir first on PATH.
class FakeDesktop {
public:
    FakeDesktop()
        : m_env({"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "PATH", "FAKE_PDF_READER", "FAKE_BROWSER", "FAKE_OPEN_LOG",
                 "FAKE_OPEN_EXIT", "FAKE_DESKTOP_DIR"})
    {
        m_home.Create("dz_desktop_");
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home.Path() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home.Path() + "/config").c_str(), 1);
        // PATH may be unset; building a string from a null pointer would be undefined, hence the
        // fallback.
        const char* path = std::getenv("PATH");
        setenv("PATH", (std::string(DZ_FAKE_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        setenv("FAKE_OPEN_LOG", OpenLog().c_str(), 1);
        unsetenv("FAKE_PDF_READER");
        unsetenv("FAKE_BROWSER");
        unsetenv("FAKE_OPEN_EXIT");
        unsetenv("FAKE_DESKTOP_DIR");
    }

    const std::string& Home() const { return m_home.Path(); }
    std::string OpenLog() const { return m_home.Path() + "/open.log"; }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    SavedEnvironment m_env;
    TempFolder m_home;
};
