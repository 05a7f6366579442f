#pragma once

#include "interpreter/LineBreak.h"
#include "interpreter/TextFileSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A large file's text read in place: its bytes stay in the file and are read
// a chunk at a time when a line is wanted. What is kept is the offset of every
// BlockLines-th line of each part the loading threads read (counted within the
// part) and a checksum of every chunk, both taken while loading;
// a chunk that reads back different (the file was rewritten or cut short
// meanwhile) gives no line and marks the text as changed for good, so a run
// never goes on with a mix of two versions of the file.
// Line numbers here count from 0 within the file.
class StreamedText {
public:
    static constexpr int64_t ChunkBytes = int64_t{64} << 10;
    static constexpr int64_t BlockLines = 64;

    StreamedText(std::unique_ptr<TextFileReader> reader, int64_t size);
    ~StreamedText();

    StreamedText(const StreamedText&) = delete;
    StreamedText& operator=(const StreamedText&) = delete;

    // Loading: reads the whole file once through the reader, on several
    // threads, taking its checksums and marking its lines. progress is
    // called on the calling thread only, with the bytes read so far, at
    // least once at the end; what it throws ends the load (the threads
    // first). False when the file gave fewer bytes than its size.
    using Progress = std::function<void(int64_t done)>;
    bool Index(int threads, const Progress& progress);
    int64_t GetLineCount() const { return m_lineCount; }
    int64_t GetLongestLine() const { return m_longest; }

    // The line as a NUL-terminated text, valid until the next StepTo; null
    // when the file changed. For the one reader that steps through the text;
    // going on to the next line costs no search.
    const char* StepTo(int64_t line)
    {
        if (!StepOn(m_step, line) && !Seek(m_step, line))
            return nullptr;
        return TerminateStep();
    }
    // StepTo's quick way alone, for the line after the last one stepped to
    // that lies whole within the bytes at hand; null where StepTo must read on.
    const char* StepOnTo(int64_t line) { return StepOn(m_step, line) ? TerminateStep() : nullptr; }
    // A copy of the line, from any thread; false when the file changed.
    bool CopyLine(int64_t line, std::string& out) const;
    // Whether the bytes hold needle, read through a buffer of the call's own,
    // so from any thread beside the others; false also when the file changed.
    bool Contains(std::string_view needle) const;
    bool HasChanged() const { return m_changed.load(std::memory_order_relaxed); }

private:
    // Bytes [start, end) of the file, at least one chunk's worth read ahead,
    // and the line it stands on.
    struct Cursor {
        std::vector<char> buffer;
        int64_t start = 0;
        int64_t end = 0;
        int64_t line = -1;
        int64_t lineBegin = 0;
        int64_t lineEnd = 0;  // offset of its line end (or of the file's end)
        int64_t patched = -1; // buffer index where StepTo put a NUL
        char patchedByte = 0;
    };

    struct Part;
    // Reads chunks [first, last) for Index: their checksums and line ends.
    void IndexPart(Part& part, int64_t first, int64_t last, std::atomic<bool>& stop);
    // Puts the cursor on the line; false when the file changed.
    bool Seek(Cursor& c, int64_t line) const;
    // Seek's quick way to the line after the cursor's, when that line lies
    // whole within the bytes at hand; false when it does not. The step of
    // nearly every line of a run: inline, so that it costs no call.
    bool StepOn(Cursor& c, int64_t line) const
    {
        char* const bytes = c.buffer.data();
        if (c.patched >= 0) {
            bytes[c.patched] = c.patchedByte;
            c.patched = -1;
        }
        if (c.line < 0 || line != c.line + 1 || line >= m_lineCount || HasChanged())
            return false;
        const int64_t size = c.end - c.start;
        const int64_t previousEnd = c.lineEnd - c.start;
        int64_t begin = previousEnd + 1;
        if (bytes[previousEnd] == '\r' && begin < size && bytes[begin] == '\n')
            ++begin;
        // Else the line runs on past these bytes (or a CR ends them): Seek reads on.
        const char* const found = FindLineBreak(bytes + begin, bytes + size);
        if (found == bytes + size && c.end < m_size)
            return false;
        c.line = line;
        c.lineBegin = c.start + begin;
        c.lineEnd = c.start + (found - bytes);
        return true;
    }
    // The stepping cursor's line as a NUL-terminated text: the byte after the
    // line is its end, or the buffer's spare byte past the file's end.
    const char* TerminateStep()
    {
        const int64_t end = m_step.lineEnd - m_step.start;
        char* const bytes = m_step.buffer.data();
        m_step.patched = end;
        m_step.patchedByte = bytes[end];
        bytes[end] = '\0';
        return bytes + (m_step.lineBegin - m_step.start);
    }
    // The line's end from begin, reading on as far as needed.
    bool FindEnd(Cursor& c, int64_t begin) const;
    // The bytes from the chunk holding pos on, in place of the cursor's.
    bool Fill(Cursor& c, int64_t pos) const;
    // The next chunk after the cursor's bytes, keeping those from keepFrom on.
    bool Extend(Cursor& c, int64_t keepFrom) const;
    bool ReadChunk(int64_t index, char* into) const;

    std::unique_ptr<TextFileReader> m_reader;
    int64_t m_size;
    // The block starts of the parts one after another; a segment is a
    // part's, its blocks BlockLines lines apart from firstLine on. The first
    // starts at line 0.
    struct Segment {
        int64_t firstLine;
        size_t firstBlock;
    };
    std::vector<Segment> m_segments;
    std::vector<int64_t> m_blockStarts;
    std::vector<uint64_t> m_chunkSums;
    int64_t m_lineCount = 0;
    int64_t m_longest = 0;

    mutable std::atomic<bool> m_changed{false};
    // Each on cache lines of its own: the stepping reader writes its cursor
    // for every line while another thread may copy lines.
    alignas(64) Cursor m_step;
    alignas(64) mutable std::mutex m_copyLock;
    mutable Cursor m_copy;
};
