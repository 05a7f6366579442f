#include "interpreter/StreamedText.h"

#include "interpreter/HugePages.h"
#include "interpreter/LineBreak.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace {

// A checksum of a chunk to see whether it still holds what was loaded: four
// independent lanes of multiply and rotate over 8-byte words, so it costs
// little next to reading the bytes.
uint64_t ChunkSum(const char* p, int64_t n)
{
    constexpr uint64_t K1 = 0x9E3779B185EBCA87u;
    constexpr uint64_t K2 = 0xC2B2AE3D27D4EB4Fu;
    uint64_t lanes[4] = {K1, K2, ~K1, static_cast<uint64_t>(n)};
    int64_t i = 0;
    for (; n - i >= 32; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, sizeof w);
            lanes[k] = std::rotl(lanes[k] + w * K2, 31) * K1;
        }
    }
    uint64_t h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
    for (; i < n; ++i)
        h = std::rotl(h ^ (static_cast<uint64_t>(static_cast<unsigned char>(p[i])) * K1), 23) * K2;
    h ^= h >> 33;
    h *= K2;
    h ^= h >> 29;
    return h;
}

} // namespace

StreamedText::StreamedText(std::unique_ptr<TextFileReader> reader, int64_t size)
    : m_reader(std::move(reader)), m_size(size)
{}

StreamedText::~StreamedText() = default;

void StreamedText::AddLine(int64_t begin, int64_t end)
{
    if (m_lineCount % BlockLines == 0)
        m_blockStarts.push_back(begin);
    ++m_lineCount;
    m_longest = std::max(m_longest, end - begin);
}

// What one thread of Index found in its chunks: every CR and LF, as its
// offset from the part's start with the top bit set for a CR. A CR LF pair
// may fall on two parts; the merge joins it.
struct StreamedText::Part {
    std::vector<uint32_t> breaks;
    int64_t start = 0;
    bool complete = false;
    std::atomic<int64_t> done{0};
    std::exception_ptr failure;
};

namespace {
constexpr uint32_t CrBit = uint32_t{1} << 31;
}

void StreamedText::IndexPart(Part& part, int64_t first, int64_t last, std::atomic<bool>& stop)
{
    // Pieces of a megabyte: few reads, and the piece stays in the cache
    // between its checksum and its scan.
    constexpr int64_t PieceChunks = 16;
    std::vector<char> piece(static_cast<size_t>(PieceChunks * ChunkBytes));
    part.start = first * ChunkBytes;
    // Room for lines of 16 bytes on average, in pages of 2 MB: fresh memory
    // faulted in page by page would cost more than the reading.
    const int64_t bytes = std::min(last * ChunkBytes, m_size) - part.start;
    part.breaks.reserve(static_cast<size_t>(std::max<int64_t>(bytes / 16, 1)));
    PreferHugePages(part.breaks.data(), part.breaks.capacity() * sizeof(uint32_t));
    for (int64_t chunk = first; chunk < last && !stop.load(std::memory_order_relaxed); chunk += PieceChunks) {
        const int64_t offset = chunk * ChunkBytes;
        const int64_t want = std::min(std::min(last, chunk + PieceChunks) * ChunkBytes, m_size) - offset;
        if (m_reader->ReadAt(piece.data(), want, offset) != want) {
            // Cut short: the load fails, the other parts need not go on.
            stop = true;
            return;
        }
        for (int64_t k = 0; k < want; k += ChunkBytes)
            m_chunkSums[static_cast<size_t>(chunk + k / ChunkBytes)] =
                ChunkSum(piece.data() + k, std::min(ChunkBytes, want - k));
        const char* const begin = piece.data();
        const char* const end = begin + want;
        const auto base = static_cast<uint32_t>(offset - part.start);
        for (const char* p = FindLineBreak(begin, end); p != end; p = FindLineBreak(p + 1, end))
            part.breaks.push_back((base + static_cast<uint32_t>(p - begin)) | (*p == '\r' ? CrBit : 0));
        part.done.fetch_add(want, std::memory_order_release);
    }
    part.complete = !stop.load(std::memory_order_relaxed);
}

bool StreamedText::Index(int threads, const Progress& progress)
{
    const int64_t chunks = (m_size + ChunkBytes - 1) / ChunkBytes;
    m_chunkSums.assign(static_cast<size_t>(chunks), 0);
    // A part of at least 64 chunks (4 MB): a small file is read by one thread.
    const int64_t count = std::clamp<int64_t>(chunks / 64, 1, std::max(threads, 1));
    std::vector<Part> parts(static_cast<size_t>(count));
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    std::vector<std::thread> pool;
    const auto run = [&](size_t k) {
        try {
            IndexPart(parts[k], chunks * static_cast<int64_t>(k) / count, chunks * static_cast<int64_t>(k + 1) / count,
                      stop);
        } catch (...) {
            parts[k].failure = std::current_exception();
            stop = true;
        }
    };
    // The caller polls the progress while the parts are read, and stops
    // them when it throws.
    const auto awaitParts = [&] {
        int64_t reported = -1;
        for (;;) {
            // Finished first: then the bytes counted are all there are.
            std::unique_lock<std::mutex> hold(lock);
            const bool finished = running == 0;
            hold.unlock();
            int64_t done = 0;
            for (const Part& p : parts)
                done += p.done.load(std::memory_order_acquire);
            if (done != reported || finished) {
                progress(done);
                reported = done;
            }
            if (finished)
                return;
            hold.lock();
            changed.wait_for(hold, std::chrono::milliseconds(5));
        }
    };
    try {
        for (size_t k = 0; k < parts.size(); ++k) {
            try {
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    ++running;
                }
                pool.emplace_back([&, k] {
                    run(k);
                    const std::lock_guard<std::mutex> hold(lock);
                    --running;
                    changed.notify_all();
                });
            } catch (const std::system_error&) {
                // No thread to be had: the part is read here.
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    --running;
                }
                run(k);
            }
        }
        awaitParts();
    } catch (...) {
        stop = true;
        for (std::thread& t : pool)
            t.join();
        throw;
    }
    for (std::thread& t : pool)
        t.join();
    for (const Part& p : parts)
        if (p.failure)
            std::rethrow_exception(p.failure);
    for (const Part& p : parts)
        if (!p.complete)
            return false;
    // The lines in order; an LF right after a CR ends no line of its own.
    int64_t lineStart = 0;
    int64_t lastCr = -2;
    for (Part& p : parts) {
        for (const uint32_t b : p.breaks) {
            const int64_t at = p.start + (b & ~CrBit);
            const bool cr = (b & CrBit) != 0;
            if (!cr && at == lastCr + 1) {
                lineStart = at + 1;
                lastCr = -2;
                continue;
            }
            AddLine(lineStart, at);
            lineStart = at + 1;
            lastCr = cr ? at : -2;
        }
        std::vector<uint32_t>().swap(p.breaks);
    }
    if (lineStart < m_size)
        AddLine(lineStart, m_size);
    m_blockStarts.shrink_to_fit();
    return true;
}

bool StreamedText::ReadChunk(int64_t index, char* into) const
{
    const int64_t offset = index * ChunkBytes;
    const int64_t want = std::min(ChunkBytes, m_size - offset);
    if (index < 0 || index >= static_cast<int64_t>(m_chunkSums.size()) || want <= 0 ||
        m_reader->ReadAt(into, want, offset) != want ||
        ChunkSum(into, want) != m_chunkSums[static_cast<size_t>(index)]) {
        m_changed.store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

bool StreamedText::Fill(Cursor& c, int64_t pos) const
{
    const int64_t index = pos / ChunkBytes;
    if (c.buffer.size() < static_cast<size_t>(ChunkBytes) + 1)
        c.buffer.resize(static_cast<size_t>(ChunkBytes) + 1);
    c.start = c.end = index * ChunkBytes;
    c.line = -1;
    if (!ReadChunk(index, c.buffer.data()))
        return false;
    c.end = std::min(m_size, c.start + ChunkBytes);
    return true;
}

bool StreamedText::Extend(Cursor& c, int64_t keepFrom) const
{
    const int64_t kept = c.end - keepFrom;
    if (kept > 0 && keepFrom > c.start)
        std::memmove(c.buffer.data(), c.buffer.data() + (keepFrom - c.start), static_cast<size_t>(kept));
    const size_t need = static_cast<size_t>(kept + ChunkBytes) + 1;
    if (c.buffer.size() < need)
        c.buffer.resize(std::max(need, c.buffer.size() * 2));
    const int64_t next = c.end;
    c.start = keepFrom;
    c.end = keepFrom + std::max<int64_t>(kept, 0);
    c.line = -1;
    if (!ReadChunk(next / ChunkBytes, c.buffer.data() + kept))
        return false;
    c.end = std::min(m_size, next + ChunkBytes);
    return true;
}

bool StreamedText::FindEnd(Cursor& c, int64_t begin) const
{
    if (begin < c.start || begin >= c.end) {
        if (begin >= m_size) {
            c.lineEnd = m_size;
            return true;
        }
        if (!Fill(c, begin))
            return false;
    }
    int64_t from = begin;
    for (;;) {
        const char* const base = c.buffer.data() - c.start;
        const char* const found = FindLineBreak(base + from, base + c.end);
        if (found != base + c.end || c.end >= m_size) {
            c.lineEnd = found - base;
            return true;
        }
        from = c.end;
        if (!Extend(c, begin))
            return false;
    }
}

bool StreamedText::Seek(Cursor& c, int64_t line) const
{
    if (c.patched >= 0) {
        c.buffer[static_cast<size_t>(c.patched)] = c.patchedByte;
        c.patched = -1;
    }
    // Once changed, no part of the file is trusted.
    if (line < 0 || line >= m_lineCount || HasChanged())
        return false;
    if (line == c.line)
        return true;
    int64_t at = 0;
    int64_t begin = 0;
    if (c.line >= 0 && line > c.line && line - c.line < BlockLines) {
        at = c.line;
        begin = c.lineBegin;
    } else {
        at = line / BlockLines * BlockLines;
        begin = m_blockStarts[static_cast<size_t>(line / BlockLines)];
        if (!FindEnd(c, begin))
            return false;
    }
    while (at < line) {
        // The next line starts after this one's end, a CR LF counting as one end.
        int64_t next = c.lineEnd + 1;
        if (c.lineEnd < m_size && c.buffer[static_cast<size_t>(c.lineEnd - c.start)] == '\r' && next < m_size) {
            if (next >= c.end && !Extend(c, next))
                return false;
            if (c.buffer[static_cast<size_t>(next - c.start)] == '\n')
                ++next;
        }
        begin = next;
        if (!FindEnd(c, begin))
            return false;
        ++at;
    }
    c.line = line;
    c.lineBegin = begin;
    return true;
}

const char* StreamedText::StepTo(int64_t line)
{
    if (!Seek(m_step, line))
        return nullptr;
    // The byte after the line is its end, or the buffer's spare byte past the file's end.
    const auto index = static_cast<size_t>(m_step.lineEnd - m_step.start);
    m_step.patched = static_cast<int64_t>(index);
    m_step.patchedByte = m_step.buffer[index];
    m_step.buffer[index] = '\0';
    return m_step.buffer.data() + (m_step.lineBegin - m_step.start);
}

bool StreamedText::CopyLine(int64_t line, std::string& out) const
{
    std::lock_guard<std::mutex> lock(m_copyLock);
    if (!Seek(m_copy, line))
        return false;
    out.assign(m_copy.buffer.data() + (m_copy.lineBegin - m_copy.start),
               static_cast<size_t>(m_copy.lineEnd - m_copy.lineBegin));
    return true;
}

bool StreamedText::Contains(std::string_view needle) const
{
    if (needle.empty())
        return true;
    // The last bytes of a chunk stay for a needle across its end.
    const size_t keep = needle.size() - 1;
    std::vector<char> buffer(keep + static_cast<size_t>(ChunkBytes));
    size_t held = 0;
    const auto chunks = static_cast<int64_t>(m_chunkSums.size());
    for (int64_t index = 0; index < chunks; ++index) {
        if (HasChanged() || !ReadChunk(index, buffer.data() + held))
            return false;
        held += static_cast<size_t>(std::min(ChunkBytes, m_size - index * ChunkBytes));
        if (std::string_view(buffer.data(), held).find(needle) != std::string_view::npos)
            return true;
        const size_t tail = std::min(held, keep);
        std::memmove(buffer.data(), buffer.data() + held - tail, tail);
        held = tail;
    }
    return false;
}
