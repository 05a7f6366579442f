/*
 * Builds the support archive in steps that each stop with an error text. The message and the
 * exported parameters go into a private temporary folder, then they, the log and the optional NC
 * program are packed into a temporary file beside the target, which is finally renamed to the
 * package name. The private folder disappears on every return, and the failure paths after the
 * temporary file exists remove it as well.
 */
#include "support/SupportPackage.h"

#include "foundation/Folders.h"
#include "platform/SiblingTempFile.h"
#include "support/ZipWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of our own for the intermediate files, removed with the object.
class PrivateFolder {
public:
    PrivateFolder()
    {
        // mkdtemp replaces the six X in place and makes the folder accessible to this user only.
        // On failure m_path stays empty, which is how Create notices it.
        std::string tmpl = Utils::GetTempFolder() + "/support-XXXXXX";
        if (::mkdtemp(tmpl.data()) != nullptr)
            m_path = tmpl;
        else
            m_error = std::strerror(errno);
    }
    ~PrivateFolder()
    {
        // The error_code form does not throw on a file system error, as a destructor must not.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
};

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the check matters: buffered text may reach the disk only now, and a full disk
    // shows up here.
    out.close();
    return !out.fail();
}

} // namespace

// Both separators count, so "C:\nc\part.nc" gives "part.nc" on Linux too. A path ending in a
// separator gives an empty name.
std::string SupportPackage::EntryName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SupportPackage::EntryContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // One byte more than the limit is requested: getting it proves the file is longer, without
    // asking for its size. A file of exactly 1000000 bytes is returned whole, zero bytes included.
    std::string bytes(MaxEntryBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() <= MaxEntryBytes)
        return bytes;
    bytes.resize(MaxEntryBytes);
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return bytes;
}

SupportPackage::Result SupportPackage::Create(const Inputs& in)
{
    Result result;
    PrivateFolder work;
    if (work.Path().empty()) {
        result.error = "cannot create a temporary folder: " + work.Error();
        return result;
    }
    const std::string message = work.Path() + "/message.txt";
    const std::string config = work.Path() + "/config.ini";
    if (!WriteText(message, in.message)) {
        result.error = "cannot write " + message;
        return result;
    }
    if (!in.exportParameters || !in.exportParameters(config)) {
        result.error = "cannot export the parameters to " + config;
        return result;
    }

    // Written into a new file of its own beside the package and renamed over
    // it: an older package is replaced only by a complete one, and a link of
    // either name is replaced, never written through.
    const std::string target = (fs::path(in.targetFolder) / PackageName).string();
    std::string partial;
    const int fd = CreateSiblingTempFile(target, 0644, partial);
    if (fd < 0) {
        result.error = "cannot create a file in " + in.targetFolder + ": " + std::strerror(errno);
        return result;
    }
    std::unique_ptr<ZipWriter> zip = in.openZip ? in.openZip(fd) : nullptr;
    if (!zip) {
        // The descriptor is closed here only if no writer maker was given; otherwise openZip took
        // it over and closes it even on failure. A second close could hit a file opened elsewhere
        // meanwhile.
        if (!in.openZip)
            ::close(fd);
        ::unlink(partial.c_str());
        result.error = "cannot create " + partial;
        return result;
    }
    std::vector<std::string> sources{message, config, in.logPath};
    if (!in.ncFile.empty())
        sources.push_back(in.ncFile);
    bool written = true;
    for (const std::string& source : sources) {
        // AddEntry stands before && written so that it runs for each source even after a failure.
        // An unreadable log becomes an empty entry, not an error.
        written = zip->AddEntry(EntryName(source), EntryContent(source)) && written;
        ++result.entries;
    }
    written = zip->Finish() && written;
    // Destroys the writer, which owns the descriptor, before the file is removed or renamed.
    zip.reset();
    std::error_code ec;
    if (!written) {
        fs::remove(partial, ec);
        result.error = "cannot write " + partial;
        return result;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        // The message is built first, because the remove below overwrites ec.
        result.error = "cannot rename " + partial + " to " + target + ": " + ec.message();
        fs::remove(partial, ec);
        return result;
    }
    result.ok = true;
    return result;
}
