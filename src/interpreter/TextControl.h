#pragma once

#include "interpreter/TextFileNode.h"
#include "interpreter/TextIndex.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class CallBackHook;
class TextFileSource;

// The program text: the main program (or an MDI text) and every subprogram and
// macro file loaded into it, split into lines in place and indexed by running
// line number. Shared by reference count between a reader and its nested readers.
// Line lookups (GetLine, GetFileRange, GetMaxLineLength) may run on another
// thread while files are appended; Clear needs the text to itself.
class TextControl : public TextIndex {
public:
    enum Status {
        StatusOk = 0,
        StatusOpenFailed = 1,
        StatusNoMemory = 2,
        StatusEndOfFile = 6,
        StatusTooLarge = 7,
        StatusShortRead = 8,
    };
    static constexpr int64_t MaxFileSize = 2147483647;

    TextControl();
    // An MDI text: one file without a name whose lines start at 1.
    explicit TextControl(const std::string& text);
    // An MDI text given as wide characters, converted to the local multibyte set.
    explicit TextControl(const std::wstring& text);
    ~TextControl() override;

    // First line number of the file, 0 on failure (see GetStatus). While a
    // file loads, the progress hook (if set) is polled with the percentage
    // done; when it throws (a user break), the text is left as it was before
    // the load and the exception goes on to the caller.
    int LoadFile(const std::string& path);
    int LoadFile(const std::string& path, TextFileSource& source);
    int FindLoadedFile(const std::string& name) const;
    void Clear();

    const char* GetLine(int n) const;
    const char* GetLine(int n, const char*& out) const;
    int NextLine();
    void GotoLine(int n);
    const char* GetCurrentText() const { return m_currText; }
    int GetCurrentLine() const { return m_currLine; }
    int GetMaxLineLength() const { return m_longest.load(std::memory_order_relaxed); }
    bool GetFileRange(int line, int& first, int& last) const;
    int GetStatus() const { return m_status; }
    int GetLineCounter() const { return static_cast<int>(GetEntryCount()); }

    // Not owned; none by default.
    void SetProgressHook(CallBackHook* hook) { m_hook = hook; }
    CallBackHook* GetProgressHook() const { return m_hook; }
    // Bytes between two polls of the progress hook.
    static constexpr int64_t ProgressStep = int64_t{4} << 20;

    void Share();
    static void Abandon(TextControl*& text);
    int GetUseCount() const { return m_useCount.load(); }

private:
    // Appends a node holding buffer (size bytes plus a NUL) and indexes its lines.
    int AddBuffer(TextBuffer buffer, int64_t size, const std::string& name);
    void SplitLines(TextFileNode& node, char* data, int64_t size);
    // Reads size bytes in steps, polling the hook; false on a short read.
    bool ReadWhole(TextFileSource& source, char* buffer, int64_t size);
    void Progress(int64_t done, int64_t total);

    std::atomic<int> m_useCount{1};
    mutable std::mutex m_filesLock;
    std::list<std::unique_ptr<TextFileNode>> m_files;
    std::atomic<int> m_longest{0};
    const char* m_currText = nullptr;
    int m_currLine = 0;
    int m_status = StatusOk;
    CallBackHook* m_hook = nullptr;
};
