// Keyword statements and program flow: IF blocks, REPEAT loops, jumps, output and the program log file.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/GuardedFolders.h"
#include "foundation/LogMessage.h"
#include "foundation/MessageListStore.h"
#include "foundation/Print.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/TextCatalog.h"

namespace {

// The one program log file of the process; runs write to it one at a time.
std::mutex logLock;
// Null while no log is open. Use it under logLock.
std::FILE* logFile = nullptr;
std::string logFolder; // empty: the user's data folder

std::string LogFolder()
{
    return logFolder.empty() ? Utils::GetUserDataFolder() : logFolder;
}

bool HasParentStep(const std::string& path)
{
    // Compares whole path steps, so "a/../b" and "a/.." match but "a..b" does not. It splits at
    // '/' alone; OpenLogfile converts backslashes before it calls this.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool IsInside(const std::string& path, const std::string& folder)
{
    // A comparison of text that does not resolve "..", so such steps must be ruled out separately.
    // The test for '/' keeps "/data2/x" from counting as inside "/data", and the folder itself
    // does not count as inside.
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

void GCodeParser::ExecuteStatements()
{
    // UNTIL belongs to a move and is left out of this mask, so alone() does not count it. alone()
    // holds when the line has no letter word and no other keyword than the one given.
    const uint32_t others = m_statementFlags & ~(1u << StmtUntil);
    auto alone = [&](int code) { return m_wordMask == 0 && (others & ~(1u << code)) == 0; };
    if (StatementGiven(StmtOutput)) {
        if (!alone(StmtOutput))
            ThrowError(ErrorCode::OutputNeedsOwnLine);
        SendOutputCommand(m_mNumber, m_outputState);
    } else if (StatementGiven(StmtIf)) {
        if (!alone(StmtIf))
            ThrowError(ErrorCode::IfNeedsOwnLine);
        ExecuteIf();
    } else if (StatementGiven(StmtElse)) {
        if (!alone(StmtElse))
            ThrowError(ErrorCode::IfNeedsOwnLine);
        // The top of m_ifStack is 2 while the IF part runs and 3 once that part was skipped or
        // ELSE was met. Reaching ELSE with 2 means the IF part has just run, so the rest up to
        // ENDIF is skipped; a second ELSE finds 3 and is an error.
        if (m_ifStack.empty() || m_ifStack.back() != 2)
            ThrowError(ErrorCode::ElseWithoutIf);
        m_ifStack.back() = 3;
        SkipBlock(StmtEndif);
    } else if (StatementGiven(StmtEndif)) {
        if (!alone(StmtEndif))
            ThrowError(ErrorCode::IfNeedsOwnLine);
        if (m_ifStack.empty())
            ThrowError(ErrorCode::EndifWithoutIf);
        m_ifStack.pop_back();
    } else if (StatementGiven(StmtCall)) {
        // Unlike most keywords, CALL may share its line with letter words, except G and M.
        if ((others & ~(1u << StmtCall)) != 0 || WordGiven('G') || WordGiven('M'))
            ThrowError(ErrorCode::CallNotCombinable);
        ExecuteCall();
    } else if (StatementGiven(StmtSkip)) {
        if (!alone(StmtSkip))
            ThrowError(ErrorCode::SkipNeedsOwnLine);
        if (!FindLabel(m_label, true))
            ThrowErrorAt(m_skipMark, ErrorCode::LabelNotFound);
    } else if (StatementGiven(StmtRewind)) {
        if (!alone(StmtRewind))
            ThrowError(ErrorCode::SkipNeedsOwnLine);
        Restart();
        // The run ends after this line; the next one starts from the top of the text.
        m_lineNumber = 0;
    } else if (StatementGiven(StmtExit)) {
        m_stopReason = StopExit;
    } else if (StatementGiven(StmtCls)) {
        if (MessageListStore* store = GetMessageListStore())
            store->Clear();
    } else if (StatementGiven(StmtPrint)) {
        if (!alone(StmtPrint))
            ThrowError(ErrorCode::PrintNotCombinable);
        // A preview writes nothing, but the text is cleared below all the same so that it does not
        // carry over to a later line.
        if (!IsPreview()) {
            if (m_printMode == 1) {
                if (!IsLogfileOpen())
                    ThrowError(ErrorCode::LogFileOpenFailed);
                WriteLogfileLine(m_printText + "\n");
            } else {
                Print(m_printText);
            }
        }
        m_printText.clear();
    } else if (StatementGiven(StmtRepeat)) {
        if (!alone(StmtRepeat))
            ThrowError(ErrorCode::RepeatNotCombinable);
        ExecuteRepeat();
    } else if (StatementGiven(StmtNext)) {
        if (!alone(StmtNext))
            ThrowError(ErrorCode::RepeatNotCombinable);
        // The mask covers five consecutive codes from StmtAskBool on, so the ASK statements must
        // stay together in the enumeration. One of these bits is known to be set, which is why the
        // search loop below ends.
        ExecuteNext();
    } else if ((others & (0x1Fu << StmtAskBool)) != 0) {
        constexpr uint32_t optionWords = 1u << ('I' - 'A') | 1u << ('J' - 'A') | 1u << ('P' - 'A');
        int statement = StmtAskBool;
        while (!StatementGiven(statement))
            ++statement;
        if ((m_wordMask & ~optionWords) != 0 || (others & ~(1u << statement)) != 0)
            ThrowError(ErrorCode::AskNotCombinable);
        ExecuteAsk(statement);
    } else if (StatementGiven(StmtLogfile)) {
        if (!alone(StmtLogfile))
            ThrowError(ErrorCode::LogFileNotCombinable);
        OpenLogfile();
    }
}

void GCodeParser::ExecuteIf()
{
    // The parser synchronises with the machine first, so the condition is not evaluated ahead of
    // commands still under way.
    SyncWithMachine();
    if (m_condition.Evaluate(*m_machine, m_signals)) {
        m_ifStack.push_back(2);
    } else {
        // Pushed before the skip, because SkipBlock pops this entry itself when it meets ENDIF
        // without an ELSE. If it stops at ELSE, the entry stays until ENDIF is executed.
        m_ifStack.push_back(3);
        SkipBlock(StmtElse);
    }
}

// Moves to the next line and reads its first word after an optional N word;
// lines without such a word give 0. False at the end of the text.
bool GCodeParser::NextStatementWord(int& letter)
{
    if (!NextLine())
        return false;
    int index = -1;
    double value = 0.0;
    letter = 0;
    // In "N10 IF" the first word read is N, so a second one is read to get at the IF.
    if (!ReadWord(letter, index, value) || (letter == 'N' && !ReadWord(letter, index, value))) {
        letter = 0;
        return true;
    }
    SkipBlanksAndComments();
    return true;
}

void GCodeParser::SkipBlock(int target)
{
    // Remembered so that a missing ENDIF is reported at the line where the skip began, not at the
    // end of the text.
    const int start = GetLineNumber();
    int depth = 0;
    int letter = 0;
    while (NextStatementWord(letter)) {
        // ENDIF always counts, the target just at depth 0. Skipping to ELSE over a nested IF,
        // ELSE, ENDIF raises depth to 1, passes the inner ELSE and comes back to 0 at the inner
        // ENDIF.
        if (letter == StmtEndif || (depth == 0 && letter == target)) {
            if (!AtEndOfLine())
                ThrowError(ErrorCode::IfNeedsOwnLine);
            if (depth > 0) {
                --depth;
                continue;
            }
            // Execution goes on after this ENDIF without running it, so the stack entry it would
            // have removed is removed here.
            if (letter == StmtEndif && !m_ifStack.empty())
                m_ifStack.pop_back();
            return;
        }
        if (letter == StmtIf)
            ++depth;
    }
    GotoLine(start);
    ThrowError(ErrorCode::MissingEndif);
}

void GCodeParser::ExecuteRepeat()
{
    // A line number other than zero means a loop is active. There is one line and one counter, so
    // loops cannot be nested.
    if (m_repeatLine != 0)
        ThrowError(ErrorCode::NestedRepeat);
    if (m_repeatCount > 0) {
        m_repeatLine = GetLineNumber();
        return;
    }
    // A count of zero or less skips the body. The search stops with the NEXT line already read and
    // m_repeatLine still 0; executing that NEXT would raise NextWithoutRepeat.
    m_repeatCount = 0;
    const int start = GetLineNumber();
    int letter = 0;
    while (NextStatementWord(letter)) {
        if (letter == StmtNext) {
            if (!AtEndOfLine())
                ThrowError(ErrorCode::RepeatNotCombinable);
            return;
        }
    }
    GotoLine(start);
    ThrowError(ErrorCode::NextNotFound);
}

void GCodeParser::ExecuteNext()
{
    if (m_repeatLine == 0)
        ThrowError(ErrorCode::NextWithoutRepeat);
    // The count falls after each pass: with 3, NEXT jumps back at 2 and at 1 and ends the loop at
    // 0, three passes in all. m_repeatLine stays set meanwhile, so the REPEAT statement itself
    // must not be executed again.
    if (--m_repeatCount > 0)
        GotoLine(m_repeatLine);
    else
        m_repeatLine = 0;
}

// ---------------------------------------------------------------- program log file

void GCodeParser::SetLogfileFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> g(logLock);
    // An empty folder name switches back to the user's data folder.
    logFolder = folder;
}

bool GCodeParser::IsLogfileOpen()
{
    std::lock_guard<std::mutex> g(logLock);
    return logFile != nullptr;
}

void GCodeParser::CloseLogfile()
{
    std::lock_guard<std::mutex> g(logLock);
    if (logFile != nullptr)
        std::fclose(logFile);
    logFile = nullptr;
}

void GCodeParser::WriteLogfileLine(const std::string& text)
{
    std::lock_guard<std::mutex> g(logLock);
    if (logFile == nullptr)
        return;
    std::fwrite(text.data(), 1, text.size(), logFile);
    // Flushed after each write so that a reader of the file sees the line at once and a crash of
    // the process does not lose it.
    std::fflush(logFile);
}

void GCodeParser::OpenLogfile()
{
    // IsLogfileOpen takes logLock itself, and the mutex is not recursive, so this has to come
    // before the lock is taken further down.
    if (IsLogfileOpen())
        ThrowError(ErrorCode::LogFileAlreadyOpen);
    // Mode 0 starts the log afresh and 1 appends to it; other values are refused.
    const char* mode = m_printMode == 0 ? "w" : m_printMode == 1 ? "a" : nullptr;
    if (mode == nullptr)
        ThrowError(ErrorCode::NumberOutOfRange);
    // The program text names the file: it may only reach into the user's data folder, never above it,
    // and never the parameter folder, whose files a "w" would truncate.
    const std::string folder = LogFolder();
    std::string name = m_printText;
    // The tests below split at '/', so backslashes are converted first; a "..\" step would
    // otherwise go unnoticed.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    const std::string key = "%appdata%";
    bool underData = false;
    // The prefix stands for the log folder and is removed with the slashes after it:
    // "%appdata%\logs\a.txt" becomes "logs/a.txt". A plain relative name ends up in the same
    // folder.
    if (name.compare(0, key.size(), key) == 0) {
        name = name.substr(key.size());
        while (!name.empty() && name[0] == '/')
            name.erase(0, 1);
        underData = true;
    }
    // Refuses an empty name, the prefix anywhere but at the start, an absolute path and a ".."
    // step. Dropping the ".." test would make the comparison in IsInside meaningless.
    const bool refused =
        name.empty() || name.find(key) != std::string::npos || (!underData && name[0] == '/') || HasParentStep(name);
    const std::string path = folder + "/" + name;
    if (refused || !IsInside(path, folder) || IsInside(path, Utils::GetConfigFolder()) ||
        path == Utils::GetConfigFolder()) {
        Print(TextCatalog::Translate("A log file must lie inside the user data folder: ") + m_printText);
        Error_t e(ErrorCode::LogFileOpenFailed);
        // The detail tells the causes apart: 1 for a place that is not allowed, 3 for a file that
        // is applied elsewhere, 2 for a failure to open.
        e.SetDetail(1);
        ThrowError(e);
    }
    // A program's log is no way to write what the controller or the desktop
    // applies: an icon's archive, the teach-in program, a start entry, a
    // macro or a table.
    const GuardedFolder guarded = GuardedFolderOf(path);
    if ((guarded != GuardedFolder::None && guarded != GuardedFolder::UserData) || IsAppliedDataFile(path, folder)) {
        Print(TextCatalog::Translate("A log file may not replace a file the controller or the desktop applies: ") +
              m_printText);
        Error_t e(ErrorCode::LogFileOpenFailed);
        e.SetDetail(3);
        ThrowError(e);
    }
    // Placed after the name checks, so a preview reports a bad name but creates or empties no
    // file.
    if (IsPreview())
        return;
    std::lock_guard<std::mutex> g(logLock);
    // A symbolic link in the folder is never written through: a new log
    // replaces it, its target left as it was; an append to it is refused.
    const bool append = m_printMode == 1;
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it to its target. If removing the
    // link fails, the open below still refuses to go through it.
    if (!append && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (::unlink(path.c_str()) == 0)
            LogMessage(LogUserActions | LogWarning,
                       "%s was a symbolic link: the program's log replaced it, the file it pointed to is unchanged",
                       path.c_str());
    }
    // O_NOFOLLOW makes open fail with ELOOP when the last step of the path is a symbolic link,
    // which also covers a link created since the test above.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd < 0 && errno == ELOOP)
        Print(TextCatalog::Translate("A log file to append to may not be a symbolic link: ") + m_printText);
    logFile = fd < 0 ? nullptr : ::fdopen(fd, mode);
    // If fdopen fails, no FILE owns the descriptor, so it has to be closed here or it would leak.
    if (logFile == nullptr && fd >= 0)
        ::close(fd);
    if (logFile == nullptr) {
        Error_t e(ErrorCode::LogFileOpenFailed);
        e.SetDetail(2);
        ThrowError(e);
    }
}
