#pragma once

#include "support/HttpsClient.h"
#include "support/UpdateSelection.h"
#include "support/UpdateSignature.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The program update: a signed listing of the update channel over HTTPS,
// the newest package above the installed version downloaded into a
// private folder, and its signature and its own name and version checked
// before it is offered. The
// install runs after the program has shut down normally, as
// "pkexec apt-get install <path>" by argument vector, never through a shell.
class ProgUpdate {
public:
    static constexpr size_t MaxListingBytes = 1 << 20;
    static constexpr size_t MaxPackageBytes = size_t{1} << 30;

    struct Settings {
        HttpsClient::Settings server; // base address of the update server
        int updateType = 1;           // 1: releases, 2: test versions
        std::string appName;
        std::string packageName = "dodizor2"; // the Debian package the program is installed as
        UpdateSignature::PublicKey key = UpdateSignature::ReleaseKey();
    };
    struct Offer {
        std::string name;
        int version = 0;
        std::string path; // the verified package in a private folder
    };

    explicit ProgUpdate(Settings settings);

    // Worker thread: none when no newer package is listed or on a failure (error set then).
    std::optional<Offer> Check(int installedVersion, std::string& error);
    // The newest package above the installed version in the verified listing;
    // none when there is none or on a failure (error set then).
    std::optional<UpdateSelection::Choice> Find(int installedVersion, std::string& error) const;
    // The chosen package streamed into a private folder and its signature
    // verified; none on a failure or when progress cancels, and then
    // nothing of it is left behind.
    std::optional<Offer> Download(const UpdateSelection::Choice& choice, const HttpsClient::Progress& progress,
                                  std::string& error) const;

    // "/releases/" or "/testing/" by update type; none for another type.
    static std::optional<std::string> ChannelPath(int updateType);
    static std::vector<std::string> InstallCommand(const std::string& packagePath);
    // Starts the command found on PATH and waits for it; its exit status, -1 when it could not run.
    static int RunInstall(const std::vector<std::string>& argv, std::string& error);

private:
    // The file and its detached signature; false unless the signature verifies.
    bool FetchSigned(const std::string& path, size_t maxBytes, std::string& data, std::string& error) const;
    // The detached signature of path.
    bool FetchSignature(const std::string& path, std::string& signature, std::string& error) const;
    // The package's own control fields name the program's package and the listed version.
    bool CheckPackageFields(const std::string& path, const UpdateSelection::Choice& choice, std::string& error) const;

    const Settings m_settings;
};
