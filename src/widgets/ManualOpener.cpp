#include "widgets/ManualOpener.h"

#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "widgets/ChildProcess.h"

#include <sys/stat.h>

#include <cctype>
#include <thread>

namespace {

void LogExit(const std::string& path, int status)
{
    LogMessage(LogUserActions | LogMessageLevel, "xdg-open %s exited with %d", path.c_str(), status);
}

} // namespace

ManualOpener::ManualOpener(Translate translate) : m_translate(std::move(translate))
{}

std::string ManualOpener::Text(const char* english) const
{
    return m_translate ? m_translate(english) : std::string(english);
}

std::string ManualOpener::Open(const std::string& path, int* exitCode) const
{
    return OpenAt(path, {}, exitCode);
}

std::string ManualOpener::OpenAt(const std::string& path, const std::string& chapter, int* exitCode) const
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Text(TextMark("The manual could not be found or is damaged.\nPlease try to reinstall.")) + " (" + path +
               ")";

    // The shipped manual is HTML: it needs a browser, not a PDF reader.
    const std::size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool html = extension == "html" || extension == "htm";
    std::string reader;
    ChildProcess::RunAndRead({"xdg-mime", "query", "default", html ? "text/html" : "application/pdf"}, &reader);
    // The operator can still open the file by hand: say where it is.
    if (reader.find_first_not_of(" \t\r\n") == std::string::npos)
        return Text(html ? TextMark("There is no web browser set up on this computer to show the manual.")
                         : TextMark("There is no PDF-Reader installed on this computer.")) +
               "\n(" + path + ")";

    // A chapter is a place in the page: the browser takes it in a file URL.
    const pid_t pid =
        ChildProcess::Start({"xdg-open", html && !chapter.empty() ? "file://" + path + "#" + chapter : path});
    if (pid < 0)
        return Text(TextMark("Unknown error occurred. Cannot open the manual.")) + "\n(" + path + ")";
    if (exitCode) {
        *exitCode = ChildProcess::Wait(pid);
        LogExit(path, *exitCode);
    } else {
        // xdg-open may stay until the viewer closes: never wait on the GUI thread.
        std::thread([pid, path] { LogExit(path, ChildProcess::Wait(pid)); }).detach();
    }
    return {};
}
