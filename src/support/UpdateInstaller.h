#pragma once

#include <string>

// The package the operator chose to install. It is installed only after the
// program has shut down normally, never while it runs.
class UpdateInstaller {
public:
    void Schedule(const std::string& packagePath) { m_package = packagePath; }
    const std::string& Pending() const { return m_package; }

    // After the shutdown: runs the install when one is pending and the
    // package is still there. The installer's exit status; -1 when it could
    // not run (error set); 0 with nothing pending.
    int RunAfterShutdown(std::string& error);

private:
    std::string m_package;
};
