#include "support/ProgUpdate.h"

#include "support/UpdateSelection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProgUpdate::ProgUpdate(Settings settings) : m_settings(std::move(settings))
{}

std::optional<std::string> ProgUpdate::ChannelPath(int updateType)
{
    if (updateType == 1)
        return std::string("/releases/");
    if (updateType == 2)
        return std::string("/testing/");
    return std::nullopt;
}

bool ProgUpdate::FetchSigned(const std::string& path, size_t maxBytes, std::string& data, std::string& error,
                             const HttpsClient::Progress* progress) const
{
    const HttpsClient::Reply file = progress ? HttpsClient::Get(m_settings.server, path, maxBytes, *progress)
                                             : HttpsClient::Get(m_settings.server, path, maxBytes);
    if (!file.ok || file.status != 200) {
        error = "download " + path + ": " + (file.ok ? "status " + std::to_string(file.status) : file.error);
        return false;
    }
    const HttpsClient::Reply signature =
        HttpsClient::Get(m_settings.server, path + ".sig", UpdateSignature::SignatureSize);
    if (!signature.ok || signature.status != 200) {
        error = "signature of " + path + " missing";
        return false;
    }
    if (!UpdateSignature::Verify(file.body, signature.body, m_settings.key)) {
        error = "signature of " + path + " does not verify";
        return false;
    }
    data = file.body;
    return true;
}

std::optional<ProgUpdate::Offer> ProgUpdate::Check(int installedVersion, std::string& error)
{
    const auto choice = Find(installedVersion, error);
    if (!choice)
        return std::nullopt;
    return Download(
        *choice, [](size_t, size_t) { return true; }, error);
}

std::optional<UpdateSelection::Choice> ProgUpdate::Find(int installedVersion, std::string& error) const
{
    error.clear();
    const auto channel = ChannelPath(m_settings.updateType);
    if (!channel) {
        error = "unknown update type " + std::to_string(m_settings.updateType);
        return std::nullopt;
    }
    std::string listing;
    if (!FetchSigned(*channel + "listing.txt", MaxListingBytes, listing, error))
        return std::nullopt;
    auto choice =
        UpdateSelection::FindNewest(UpdateSelection::ParseListing(listing), m_settings.appName, installedVersion);
    if (choice && !UpdateSelection::IsSafeName(choice->name)) {
        error = "listed name refused";
        return std::nullopt;
    }
    return choice;
}

std::optional<ProgUpdate::Offer> ProgUpdate::Download(const UpdateSelection::Choice& choice,
                                                      const HttpsClient::Progress& progress, std::string& error) const
{
    error.clear();
    const auto channel = ChannelPath(m_settings.updateType);
    if (!channel || !UpdateSelection::IsSafeName(choice.name)) {
        error = "package refused";
        return std::nullopt;
    }
    std::string package;
    if (!FetchSigned(*channel + choice.name, MaxPackageBytes, package, error, &progress))
        return std::nullopt;

    std::string folder = (std::filesystem::temp_directory_path() / "dz_update_XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return std::nullopt;
    }
    Offer offer{choice.name, choice.version, folder + "/" + choice.name};
    std::ofstream out(offer.path, std::ios::binary);
    out.write(package.data(), static_cast<std::streamsize>(package.size()));
    out.close();
    if (!out) {
        error = "writing " + offer.path + " failed";
        return std::nullopt;
    }
    return offer;
}

std::vector<std::string> ProgUpdate::InstallCommand(const std::string& packagePath)
{
    return {"pkexec", "apt-get", "install", "--yes", packagePath};
}

int ProgUpdate::RunInstall(const std::vector<std::string>& argv, std::string& error)
{
    if (argv.empty()) {
        error = "no command";
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (spawned != 0) {
        error = argv[0] + ": " + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status)) {
        error = argv[0] + " did not end normally";
        return -1;
    }
    return WEXITSTATUS(status);
}
