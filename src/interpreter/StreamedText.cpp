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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr uint64_t K1 = 0x9E3779B185EBCA87u;
constexpr uint64_t K2 = 0xC2B2AE3D27D4EB4Fu;

#if defined(__SSE2__)
// The lanes' start and the keys' steps, for both ways of summing below.
struct BlockStart {
    __m128i acc0, acc1, key0, key1, step;
    explicit BlockStart(int64_t n)
        : acc0(_mm_set_epi64x(static_cast<int64_t>(K1), static_cast<int64_t>(K2))),
          acc1(_mm_set_epi64x(static_cast<int64_t>(~K1), n)),
          key0(_mm_set_epi64x(0x165667B19E3779F9, 0x27D4EB2F165667C5)),
          key1(_mm_set_epi64x(static_cast<int64_t>(0x85EBCA77C2B2AE63u), static_cast<int64_t>(0x94D049BB133111EBu))),
          step(_mm_set_epi64x(static_cast<int64_t>(0x9E3779B97F4A7C15u), static_cast<int64_t>(0xBF58476D1CE4E5B9u)))
    {}
};

// The whole 32-byte blocks of [p, p + n) into lanes; the bytes taken.
int64_t SumBlocks(const char* p, int64_t n, uint64_t lanes[4])
{
    BlockStart b(n);
    int64_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        const __m128i k0 = _mm_xor_si128(v0, b.key0);
        const __m128i k1 = _mm_xor_si128(v1, b.key1);
        b.acc0 = _mm_add_epi64(b.acc0,
                               _mm_add_epi64(_mm_shuffle_epi32(v0, 0x4E), _mm_mul_epu32(k0, _mm_srli_epi64(k0, 32))));
        b.acc1 = _mm_add_epi64(b.acc1,
                               _mm_add_epi64(_mm_shuffle_epi32(v1, 0x4E), _mm_mul_epu32(k1, _mm_srli_epi64(k1, 32))));
        b.key0 = _mm_add_epi64(b.key0, b.step);
        b.key1 = _mm_add_epi64(b.key1, b.step);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), b.acc0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 2), b.acc1);
    return i;
}

#if defined(__x86_64__)
// The same sums, both 16-byte halves of a block in one register: the same
// lanes in half the instructions, on processors that have AVX2.
[[gnu::target("avx2")]] int64_t SumBlocksAvx2(const char* p, int64_t n, uint64_t lanes[4])
{
    const BlockStart b(n);
    __m256i acc = _mm256_inserti128_si256(_mm256_castsi128_si256(b.acc0), b.acc1, 1);
    __m256i key = _mm256_inserti128_si256(_mm256_castsi128_si256(b.key0), b.key1, 1);
    const __m256i step = _mm256_inserti128_si256(_mm256_castsi128_si256(b.step), b.step, 1);
    int64_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i k = _mm256_xor_si256(v, key);
        acc = _mm256_add_epi64(
            acc, _mm256_add_epi64(_mm256_shuffle_epi32(v, 0x4E), _mm256_mul_epu32(k, _mm256_srli_epi64(k, 32))));
        key = _mm256_add_epi64(key, step);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), acc);
    return i;
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif
#endif

// A checksum of a chunk to see whether it still holds what was loaded, so it
// costs little next to reading the bytes. With SSE2: two lanes of 16 bytes,
// each adding the word halves swapped and the product of the halves mixed
// with a key that steps with the position, so that moved bytes count too.
// Otherwise four lanes of multiply and rotate over 8-byte words.
uint64_t ChunkSum(const char* p, int64_t n)
{
    uint64_t lanes[4] = {K1, K2, ~K1, static_cast<uint64_t>(n)};
    int64_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    i = HasAvx2 ? SumBlocksAvx2(p, n, lanes) : SumBlocks(p, n, lanes);
#elif defined(__SSE2__)
    i = SumBlocks(p, n, lanes);
#else
    for (; n - i >= 32; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, sizeof w);
            lanes[k] = std::rotl(lanes[k] + w * K2, 31) * K1;
        }
    }
#endif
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

// What one thread of Index found in its chunks. Its lines are counted from
// the one its first line end closes (0); the begin of every 64th from there
// on is kept, so the part needs to know nothing of the parts before it.
struct StreamedText::Part {
    std::vector<int64_t> marks; // begins of its lines 64, 128, ... (the first part's also of line 0)
    int64_t start = 0;
    int64_t ends = 0;             // line ends in the part
    int64_t firstEnd = -1;        // offset of its first line end (a part after the first)
    int64_t lastAfter = 0;        // where the line after its last end begins
    int64_t longest = 0;          // its longest line that begins after one of its own ends
    bool joinedLeadingLf = false; // its first byte is the LF of a CR LF the part before began
    bool complete = false;
    std::atomic<int64_t> done{0};
    std::exception_ptr failure;
};

void StreamedText::IndexPart(Part& part, int64_t first, int64_t last, std::atomic<bool>& stop)
{
    // Pieces of 256 KB: few reads, and the piece stays in the cache between
    // its checksum and its scan.
    constexpr int64_t PieceChunks = 4;
    const std::unique_ptr<char[]> piece(new char[static_cast<size_t>(PieceChunks * ChunkBytes)]);
    part.start = first * ChunkBytes;
    const bool firstPart = first == 0;
    // The last line end seen and whether it was a CR: an LF right after a CR
    // ends no line of its own, also when the CR is the part before's last byte.
    int64_t lastEnd = -2;
    bool lastCr = false;
    if (firstPart) {
        part.marks.push_back(0);
    } else if (part.start < m_size) {
        char before = 0;
        if (m_reader->ReadAt(&before, 1, part.start - 1) != 1) {
            stop = true;
            return;
        }
        if (before == '\r') {
            lastEnd = part.start - 1;
            lastCr = true;
        }
    }
    int64_t lastAfter = 0;
    int64_t longest = 0;
    int64_t ends = 0;
    // Room for lines of 16 bytes on average.
    part.marks.reserve(static_cast<size_t>((std::min(last * ChunkBytes, m_size) - part.start) / (16 * BlockLines) + 1));
    for (int64_t chunk = first; chunk < last && !stop.load(std::memory_order_relaxed); chunk += PieceChunks) {
        const int64_t offset = chunk * ChunkBytes;
        const int64_t want = std::min(std::min(last, chunk + PieceChunks) * ChunkBytes, m_size) - offset;
        if (m_reader->ReadAt(piece.get(), want, offset) != want) {
            // Cut short: the load fails, the other parts need not go on.
            stop = true;
            return;
        }
        for (int64_t k = 0; k < want; k += ChunkBytes)
            m_chunkSums[static_cast<size_t>(chunk + k / ChunkBytes)] =
                ChunkSum(piece.get() + k, std::min(ChunkBytes, want - k));
        const char* const begin = piece.get();
        const char* const end = begin + want;
        ForEachLineBreak(begin, end, [&](const char* p) {
            const int64_t at = offset + (p - begin);
            const bool cr = *p == '\r';
            if (!cr && lastCr && at == lastEnd + 1) {
                lastAfter = at + 1;
                lastCr = false;
                part.joinedLeadingLf = part.joinedLeadingLf || (ends == 0 && !firstPart);
                return;
            }
            if (ends > 0 || firstPart) {
                longest = std::max(longest, at - lastAfter);
                if (ends > 0 && ends % BlockLines == 0)
                    part.marks.push_back(lastAfter);
            } else {
                part.firstEnd = at;
            }
            ++ends;
            lastEnd = at;
            lastCr = cr;
            lastAfter = at + 1;
        });
        part.done.fetch_add(want, std::memory_order_release);
    }
    part.ends = ends;
    part.lastAfter = lastAfter;
    part.longest = longest;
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
    // The parts in order: the line before a part's first end began in a
    // part before it.
    int64_t lines = 0;
    int64_t lineStart = 0;
    int64_t longest = 0;
    size_t marks = 0;
    for (const Part& p : parts)
        marks += p.marks.size();
    m_blockStarts.reserve(marks);
    for (size_t k = 0; k < parts.size(); ++k) {
        Part& p = parts[k];
        if (p.joinedLeadingLf)
            lineStart = p.start + 1;
        if (p.ends > 0) {
            if (k > 0)
                longest = std::max(longest, p.firstEnd - lineStart);
            longest = std::max(longest, p.longest);
            if (!p.marks.empty()) {
                m_segments.push_back({lines + (k == 0 ? 0 : BlockLines), m_blockStarts.size()});
                m_blockStarts.insert(m_blockStarts.end(), p.marks.begin(), p.marks.end());
            }
            lines += p.ends;
            lineStart = p.lastAfter;
        } else if (k == 0) {
            m_segments.push_back({0, m_blockStarts.size()});
            m_blockStarts.insert(m_blockStarts.end(), p.marks.begin(), p.marks.end());
        }
        std::vector<int64_t>().swap(p.marks);
    }
    if (lineStart < m_size) {
        ++lines;
        longest = std::max(longest, m_size - lineStart);
    }
    m_lineCount = lines;
    m_longest = longest;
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
        // The last segment from the line on, and its last block up to it.
        size_t s = m_segments.size();
        while (s > 1 && m_segments[s - 1].firstLine > line)
            --s;
        const Segment& segment = m_segments[s - 1];
        const size_t blocks =
            (s < m_segments.size() ? m_segments[s].firstBlock : m_blockStarts.size()) - segment.firstBlock;
        const int64_t block =
            std::min<int64_t>((line - segment.firstLine) / BlockLines, static_cast<int64_t>(blocks) - 1);
        at = segment.firstLine + block * BlockLines;
        begin = m_blockStarts[segment.firstBlock + static_cast<size_t>(block)];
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

bool StreamedText::CopyLine(int64_t line, std::string& out) const
{
    std::lock_guard<std::mutex> lock(m_copyLock);
    if (!StepOn(m_copy, line) && !Seek(m_copy, line))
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
