#pragma once

#include "interpreter/TextFileNode.h"
#include "interpreter/TextIndex.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CallBackHook;
class TextFileSource;

// The program text: the main program (or an MDI text) and every subprogram and
// macro file loaded into it, split into lines in place and indexed by running
// line number. A file from StreamFrom bytes on stays in its file and is read
// a piece at a time, so that a program of millions of lines does not take its
// size in memory. Shared by reference count between a reader and its nested
// readers. Line lookups (GetLine, GetFileRange, GetMaxLineLength) may run on
// another thread while files are appended; Clear needs the text to itself.
class TextControl : public TextIndex {
public:
    enum Status {
        StatusOk = 0,
        StatusOpenFailed = 1,
        StatusNoMemory = 2,
        StatusEndOfFile = 6,
        StatusTooLarge = 7,
        StatusShortRead = 8,
        // A file read in place no longer holds what was loaded.
        StatusChanged = 9,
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

    // A copy of line n; false when n is no line (or its file changed).
    bool GetLine(int n, std::string& out) const;
    std::optional<std::string> GetLine(int n) const;
    // Whether a line holds needle (which holds no line break): for a large
    // file read in place, without taking it a line at a time. From any
    // thread, as GetLine; false also when a file read in place changed.
    bool Contains(std::string_view needle) const;
    int NextLine()
    {
        ++m_currLine;
        m_currText = StepTo(m_currLine);
        if (m_currText != nullptr) {
            m_status = StatusOk;
            return m_currLine;
        }
        m_status = HasChanged() ? StatusChanged : StatusEndOfFile;
        return 0;
    }
    void GotoLine(int n);
    // The current line's text. Of a file read in place it lasts only until
    // the text's next NextLine or GotoLine, by whichever reader.
    const char* GetCurrentText() const { return m_currText; }
    int GetCurrentLine() const { return m_currLine; }
    int GetMaxLineLength() const { return m_longest.load(std::memory_order_relaxed); }
    bool GetFileRange(int line, int& first, int& last) const;
    int GetStatus() const { return m_status; }
    int GetLineCounter() const { return static_cast<int>(GetEntryCount()); }
    // Whether a file read in place was found changed since it was loaded;
    // stays so until Clear.
    bool HasChanged() const { return m_changed.load(std::memory_order_relaxed); }

    // Files of at least this many bytes are read in place (when their source allows).
    static constexpr int64_t DefaultStreamFrom = int64_t{4} << 20;
    void SetStreamFrom(int64_t bytes) { m_streamFrom = bytes; }

    // Not owned; none by default.
    void SetProgressHook(CallBackHook* hook) { m_hook = hook; }
    CallBackHook* GetProgressHook() const { return m_hook; }
    // Bytes between two polls of the progress hook.
    static constexpr int64_t ProgressStep = int64_t{4} << 20;
    // Threads that read a large file in place while loading it, at most.
    static constexpr int IndexThreads = 4;
    // As many of them as the processors the calling thread may run on allow.
    static int IndexThreadsHere();
    // A fixed number of them in place of that; 0: that again.
    void SetIndexThreads(int threads) { m_indexThreads = threads; }

    void Share();
    static void Abandon(TextControl*& text);
    int GetUseCount() const { return m_useCount.load(); }

private:
    // Appends a node holding buffer (size bytes plus a NUL) and indexes its lines.
    int AddBuffer(TextBuffer buffer, int64_t size, const std::string& name);
    void SplitLines(TextFileNode& node, char* data, int64_t size);
    // Reads size bytes in steps, polling the hook; false on a short read.
    bool ReadWhole(TextFileSource& source, char* buffer, int64_t size);
    // Loads a large file in place: reads it once to count and mark its lines.
    int LoadInPlace(TextFileSource& source, std::unique_ptr<TextFileReader> reader, int64_t size,
                    const std::string& path);
    void Progress(int64_t done, int64_t total);
    // The text of line n, null when it is none. The next line of the file
    // read in place that the parser steps through is taken inline; anything
    // else goes the long way.
    const char* StepTo(int n)
    {
        if (const TextFileNode* node = m_stepNode; node != nullptr && node->Holds(n)) {
            if (const char* const text = node->stream->StepOnTo(n - node->firstLine))
                return text;
        }
        return StepToSlowly(n);
    }
    const char* StepToSlowly(int n);
    TextFileNode* StreamedNodeHolding(int n) const;

    int64_t m_streamFrom = DefaultStreamFrom;
    int m_indexThreads = 0;
    // The in-place file the current line belongs to; the stepping reader's only.
    TextFileNode* m_stepNode = nullptr;
    std::atomic<int> m_streamedFiles{0};
    std::atomic<bool> m_changed{false};

    std::atomic<int> m_useCount{1};
    mutable std::mutex m_filesLock;
    std::list<std::unique_ptr<TextFileNode>> m_files;
    std::atomic<int> m_longest{0};
    const char* m_currText = nullptr;
    int m_currLine = 0;
    int m_status = StatusOk;
    CallBackHook* m_hook = nullptr;
};
