/*
 * Works out where the program keeps its settings, data and resources, and offers path, file search
 * and write-test helpers. Settings and user data come from environment variables with the home
 * directory behind them, while resources are found relative to the running executable.
 * GetConfigFolder, MakeAbsolutePath and the missing-folder note each remember one last result per
 * thread, so NoteFolderMissing helps only a FolderStillMissing call made on the same thread.
 */
#include "foundation/Folders.h"
#include "foundation/TextMark.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Utils {

namespace {

constexpr const char* kProgramName = "dodizor2";

std::string EnvFolder(const char* name)
{
    const char* v = std::getenv(name);
    // Relative values are invalid for the XDG variables and are ignored.
    if (v == nullptr || v[0] != '/')
        return std::string();
    return v;
}

std::string HomeDirectory()
{
    std::string home = EnvFolder("HOME");
    if (!home.empty())
        return home;
    // The strings in pw point into buf, so pw_dir must be copied into the returned string before
    // buf goes away.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return result->pw_dir;
    return "/";
}

// Lexically normal, '/' only, no trailing separator (except for the root itself).
std::string CleanFolder(const std::string& folder)
{
    std::string s = fs::path(folder).lexically_normal().generic_string();
    // Normalising turns /a/b/. into /a/b/, so the separator is cut here; the size check keeps /
    // itself.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

std::string GetConfigFolder()
{
    // Asked for on every macro call: the folder is worked out again only when
    // the variables it comes from change (without HOME it comes from the
    // password database, which is read each time).
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    thread_local struct {
        bool known = false, xdgSet = false;
        std::string xdg, home, folder;
    } last;
    // An unset and an empty XDG_CONFIG_HOME are both stored as empty text; xdgSet tells them
    // apart. The null checks must come before the comparisons with std::string.
    if (last.known && home != nullptr && last.home == home && last.xdgSet == (xdg != nullptr) &&
        (xdg == nullptr || last.xdg == xdg))
        return last.folder;
    std::string base = EnvFolder("XDG_CONFIG_HOME");
    if (base.empty())
        base = HomeDirectory() + "/.config";
    std::string folder = CleanFolder(base + "/" + kProgramName);
    last.known = home != nullptr;
    last.xdgSet = xdg != nullptr;
    last.xdg = xdg != nullptr ? xdg : "";
    last.home = home != nullptr ? home : "";
    last.folder = folder;
    return folder;
}

std::string GetHelpFolder()
{
    return GetConfigFolder() + "/Help/";
}
std::string GetBackupFolder()
{
    return GetConfigFolder() + "/backup/";
}
std::string GetDefaultsFolder()
{
    return GetConfigFolder() + "/defaults/";
}

std::string GetUserDataFolder()
{
    std::string base = EnvFolder("XDG_DATA_HOME");
    if (base.empty())
        base = HomeDirectory() + "/.local/share";
    return CleanFolder(base + "/" + kProgramName);
}

std::string GetTempFolder()
{
    std::string tmp = EnvFolder("TMPDIR");
    return CleanFolder(tmp.empty() ? "/tmp" : tmp);
}

std::string GetExecutablePath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.generic_string();
}

std::string GetProgramFolder()
{
    std::string exe = GetExecutablePath();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// For /usr/bin/dodizor2 the parent is /usr: the result is /usr/share/dodizor2 if that folder
// exists, otherwise /usr itself. A path without a slash gives an empty text.
std::string HomeFolderForExecutable(const std::string& executablePath)
{
    size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    fs::path programFolder = fs::path(executablePath.substr(0, slash)).lexically_normal();
    fs::path parent = programFolder.parent_path();
    fs::path installed = parent / "share" / kProgramName;
    std::error_code ec;
    if (fs::is_directory(installed, ec))
        return CleanFolder(installed.string());
    return CleanFolder(parent.string());
}

std::string GetAppSubdirPath(const std::string& sub)
{
    std::string home = HomeFolderForExecutable(GetExecutablePath());
    if (sub.empty())
        return home;
    return CleanFolder(home + "/" + sub);
}

std::string GetResourceFolder()
{
    return GetAppSubdirPath(std::string());
}
std::string GetStlFolder()
{
    return GetAppSubdirPath("stl");
}
std::string GetToolsFolder()
{
    return GetAppSubdirPath("tools");
}
std::string GetLanguageFolder()
{
    return GetAppSubdirPath("lang");
}
std::string GetImagesFolder()
{
    return GetAppSubdirPath("images") + "/";
}
std::string GetUpdateFolder()
{
    return GetAppSubdirPath("update") + "/";
}

static std::string AbsolutePathOf(const std::string& path, const std::string& baseFolder);

std::string MakeAbsolutePath(const std::string& path, const std::string& baseFolder)
{
    // The macro folder is made absolute on every macro call, mostly from the same two texts.
    thread_local struct {
        bool known = false;
        std::string path, base, result;
    } last;
    // The result depends on these two texts alone, not on the file system, so the remembered one
    // cannot go stale.
    if (last.known && last.path == path && last.base == baseFolder)
        return last.result;
    std::string result = AbsolutePathOf(path, baseFolder);
    last.known = true;
    last.path = path;
    last.base = baseFolder;
    last.result = result;
    return result;
}

static std::string AbsolutePathOf(const std::string& path, const std::string& baseFolder)
{
    const std::string given = Slashes(path);
    fs::path p(given);
    std::string result = p.is_absolute() ? p.lexically_normal().generic_string()
                                         : (fs::path(CleanFolder(baseFolder)) / p).lexically_normal().generic_string();
    // "." and ".." leave a separator behind; keep one only when the path was given with it.
    if (!given.empty() && given.back() == '/')
        return result;
    return CleanFolder(result);
}

std::string MakeAbsolutePath(const std::string& path)
{
    return MakeAbsolutePath(path, GetConfigFolder());
}

// Shortens an absolute path to a relative one when it lies close to the base. With base /cfg,
// /cfg/macros/a.nc becomes macros/a.nc, while /media/usb/x/a.nc would be ../media/usb/x/a.nc,
// which has four levels, and stays absolute.
std::string MakeConfigRelativePath(const std::string& path, const std::string& baseFolder)
{
    fs::path p(Slashes(path));
    if (!p.is_absolute())
        return p.lexically_normal().generic_string();

    fs::path rel = p.lexically_normal().lexically_relative(fs::path(CleanFolder(baseFolder)));
    if (rel.empty())
        return path;

    // Levels before the last component; a trailing separator leaves no last component.
    size_t parts = 0;
    bool trailingSeparator = false;
    for (const fs::path& part : rel) {
        if (part.empty()) {
            trailingSeparator = true;
            continue;
        }
        ++parts;
    }
    // macros/a.nc has two parts and one level; macros/sub/ ends in an empty part, so both its
    // names count as levels. Steps up through .. count as well.
    size_t levels = trailingSeparator ? parts : (parts > 0 ? parts - 1 : 0);
    if (levels > 2)
        return path;
    return rel.generic_string();
}

std::string MakeConfigRelativePath(const std::string& path)
{
    return MakeConfigRelativePath(path, GetConfigFolder());
}

// Proves the rights by doing the work: create, write, read back and delete a small file. True
// needs every step to succeed, the deletion included. A Testfile.tst already there is overwritten.
bool TestFolderWritable(const std::string& folder)
{
    static const std::string kLine = Verbatim("Testmessage to check file system rights.");
    const std::string file = (fs::path(folder) / "Testfile.tst").string();

    // O_NOFOLLOW: the temporary folder is shared, a planted link must not redirect the write.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string content = kLine + "\n";
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // close stands on the left so that it runs even after a failed write; it can also report a
    // write error that came late.
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        return false;

    fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[128];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n < 0)
        return false;
    std::string firstLine(buf, static_cast<size_t>(n));
    firstLine = firstLine.substr(0, firstLine.find('\n'));
    if (firstLine != kLine)
        return false;
    return ::unlink(file.c_str()) == 0;
}

// The pattern uses shell wildcards: PART.NC matches *.nc. No FNM_PERIOD is given, so * also
// matches a leading dot.
bool MatchFileNameNoCase(const std::string& name, const std::string& pattern)
{
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// Tries the exact spelling first, which spares the scan, then compares names with ASCII letters
// folded. Of several names differing only in case, the first the directory yields wins. An
// unreadable folder gives an empty text just like no match; folderMissing is set only when the
// folder does not exist.
std::string FindFileNoCase(const std::string& folder, const std::string& name, bool* folderMissing)
{
    if (folderMissing != nullptr)
        *folderMissing = false;
    std::error_code ec;
    fs::path exact = fs::path(folder) / name;
    if (fs::exists(exact, ec))
        return exact.string();
    const std::string wanted = LowerAscii(name);
    fs::directory_iterator it(folder, ec);
    if (ec == std::errc::no_such_file_or_directory && folderMissing != nullptr)
        *folderMissing = true;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (LowerAscii(it->path().filename().string()) == wanted)
            return it->path().string();
    }
    return std::string();
}

namespace {

// A folder found absent, with the state its parent had then; an empty folder text means nothing is
// noted.
struct MissingFolder {
    std::string folder;
    struct stat parent {};
};

thread_local MissingFolder lastMissing;

// /a/b/ gives /a, /a gives /, and a bare name gives the current folder.
std::string ParentOf(const std::string& folder)
{
    std::string s = folder;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    const size_t slash = s.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : s.substr(0, slash);
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

void NoteFolderMissing(const std::string& folder)
{
    lastMissing.folder.clear();
    struct stat entry {};
    struct stat parent {};
    // A dangling link may start to lead somewhere without its folder changing.
    if (folder.empty() || ::lstat(folder.c_str(), &entry) == 0 || errno != ENOENT)
        return;
    // The parent is read after the folder was found absent. A folder created in between gives the
    // parent a fresh time stamp, and the age check below then refuses the note.
    if (::stat(ParentOf(folder).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // An entry made within the last seconds may share its time stamp with one still to come.
    if (parent.st_mtim.tv_sec + 2 > now.tv_sec)
        return;
    lastMissing.folder = folder;
    lastMissing.parent = parent;
}

// Answers with one stat of the parent: creating an entry changes the parent's time stamps, so an
// unchanged parent means the folder is still absent. False only means that a real look is needed,
// not that the folder exists.
bool FolderStillMissing(const std::string& folder)
{
    if (folder.empty() || folder != lastMissing.folder)
        return false;
    struct stat parent {};
    const struct stat& was = lastMissing.parent;
    // Device and inode catch a parent swapped for another folder; the change time catches a
    // modification time set back by hand.
    if (::stat(ParentOf(folder).c_str(), &parent) == 0 && parent.st_dev == was.st_dev && parent.st_ino == was.st_ino &&
        parent.st_nlink == was.st_nlink && SameTime(parent.st_mtim, was.st_mtim) &&
        SameTime(parent.st_ctim, was.st_ctim))
        return true;
    lastMissing.folder.clear();
    return false;
}

} // namespace Utils
