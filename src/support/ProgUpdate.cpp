/*
 * Finds a newer package on the update server, downloads and checks it, and runs the command that
 * installs it. Find picks an entry from the signed listing, Download fetches and verifies that
 * entry, and Check does both in one call without progress. These three return nothing both on a
 * failure and when nothing newer is listed; a text in error tells the two apart. InstallCommand
 * and RunInstall are static, so the install can run later from an Offer's path alone.
 */
#include "support/ProgUpdate.h"

#include "support/UpdateSelection.h"
#include "widgets/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

bool ProgUpdate::FetchSigned(const std::string& path, size_t maxBytes, std::string& data, std::string& error) const
{
    const HttpsClient::Reply file = HttpsClient::Get(m_settings.server, path, maxBytes);
    if (!file.ok || file.status != 200) {
        error = "download " + path + ": " + (file.ok ? "status " + std::to_string(file.status) : file.error);
        return false;
    }
    std::string signature;
    if (!FetchSignature(path, signature, error))
        return false;
    if (!UpdateSignature::Verify(file.body, signature, m_settings.key)) {
        error = "signature of " + path + " does not verify";
        return false;
    }
    // Filled only now, so a caller that overlooks the false result still gets no unverified bytes.
    data = file.body;
    return true;
}

bool ProgUpdate::FetchSignature(const std::string& path, std::string& signature, std::string& error) const
{
    const HttpsClient::Reply reply = HttpsClient::Get(m_settings.server, path + ".sig", UpdateSignature::SignatureSize);
    if (!reply.ok || reply.status != 200) {
        error = "signature of " + path + " missing";
        return false;
    }
    signature = reply.body;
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
    // The name becomes part of a URL and of a local path in Download. A refused name ends the
    // search; no older entry is tried in its place.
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
    // Checked here as well because Download is public and may get a choice that did not come from
    // Find.
    if (!channel || !UpdateSelection::IsSafeName(choice.name)) {
        error = "package refused";
        return std::nullopt;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "dz_update_XXXXXX").string();
    // mkdtemp replaces the six X in the string itself, so folder holds the real name from here on.
    // If it fails there is nothing to remove yet.
    if (!::mkdtemp(folder.data())) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Written under a hidden name as it arrives and named only once verified;
    // on any failure the folder goes again.
    Offer offer{choice.name, choice.version, folder + "/" + choice.name};
    const std::string partial = folder + "/." + choice.name + ".part";
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The reason is taken by value because some calls pass error itself, which is then
    // overwritten. The file goes before the folder, since rmdir removes only an empty one.
    auto fail = [&](std::string why) -> std::optional<Offer> {
        if (fd >= 0)
            ::close(fd);
        ::unlink(partial.c_str());
        ::rmdir(folder.c_str());
        error = std::move(why);
        return std::nullopt;
    };
    if (fd < 0)
        return fail("creating " + partial + ": " + std::strerror(errno));
    const std::string path = *channel + choice.name;
    const HttpsClient::Reply file = HttpsClient::GetToFile(m_settings.server, path, MaxPackageBytes, fd, progress);
    if (!file.ok || file.status != 200)
        return fail("download " + path + ": " + (file.ok ? "status " + std::to_string(file.status) : file.error));
    // A write error may show up as late as fsync or close, so both results count.
    const bool synced = ::fsync(fd) == 0;
    const int closed = ::close(fd);
    // Keeps fail from closing the number again, which could by then belong to another thread's
    // file.
    fd = -1;
    if (!synced || closed != 0)
        return fail("writing " + partial + " failed: " + std::strerror(errno));
    std::string signature;
    if (!FetchSignature(path, signature, error))
        return fail(error);
    if (!UpdateSignature::VerifyFile(partial, signature, m_settings.key))
        return fail("signature of " + path + " does not verify");
    // A signed package of another program or version, served under the
    // listed name, is not installed in its place.
    if (!CheckPackageFields(partial, choice, error))
        return fail(error);
    // Both names lie in one folder, so the rename is atomic: offer.path appears complete or not at
    // all.
    if (::rename(partial.c_str(), offer.path.c_str()) != 0)
        return fail("renaming " + partial + ": " + std::strerror(errno));
    return offer;
}

// Reads two control fields from dpkg-deb's output. Download calls it after the signature check, so
// dpkg-deb is not run on a package that failed it.
bool ProgUpdate::CheckPackageFields(const std::string& path, const UpdateSelection::Choice& choice,
                                    std::string& error) const
{
    std::string fields;
    if (ChildProcess::RunAndRead({"dpkg-deb", "--field", path, "Package", "Version"}, &fields) != 0) {
        error = choice.name + " is no readable package";
        return false;
    }
    std::string package, version;
    size_t start = 0;
    while (start < fields.size()) {
        size_t end = fields.find('\n', start);
        if (end == std::string::npos)
            end = fields.size();
        const std::string line = fields.substr(start, end - start);
        start = end + 1;
        // In "Version: 1.2" the colon is at 7 and the value starts at 9. Splitting at the first ":
        // " leaves any later one in the value.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        if (key == "Package")
            package = line.substr(colon + 2);
        else if (key == "Version")
            version = line.substr(colon + 2);
    }
    // The version text is converted before the comparison because the choice carries a converted
    // version too. A field that was not found is compared as empty.
    if (package != m_settings.packageName || UpdateSelection::PackageVersion(version) != choice.version) {
        error = choice.name + " holds package " + package + " " + version + ", not the listed one";
        return false;
    }
    return true;
}

// apt-get takes an argument with a slash in it as a local file and otherwise as a package name, so
// packagePath must contain one, as Offer::path does.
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
    // The pointers refer to argv's own strings, which outlive the call. The spawned program gets
    // copies, so the const_cast lets nothing be changed.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (spawned != 0) {
        // posix_spawnp returns the error number itself; errno need not be set.
        error = argv[0] + ": " + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by a signal has no exit status. It gives -1, which cannot be mistaken for the
    // 0 to 255 of a normal exit.
    if (!WIFEXITED(status)) {
        error = argv[0] + " did not end normally";
        return -1;
    }
    return WEXITSTATUS(status);
}
