#include "interpreter/StreamedText.h"

#include "interpreter/LineBreak.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
{
    m_chunkSums.reserve(static_cast<size_t>((size + ChunkBytes - 1) / ChunkBytes));
}

StreamedText::~StreamedText() = default;

void StreamedText::AddLine(int64_t begin, int64_t end)
{
    if (m_lineCount % BlockLines == 0)
        m_blockStarts.push_back(begin);
    ++m_lineCount;
    m_longest = std::max(m_longest, end - begin);
}

void StreamedText::Scan(const char* data, int64_t count)
{
    for (int64_t k = 0; k < count; k += ChunkBytes)
        m_chunkSums.push_back(ChunkSum(data + k, std::min(ChunkBytes, count - k)));
    const int64_t offset = m_scanned;
    const char* const end = data + count;
    const char* p = data;
    if (m_pendingCr && p < end) {
        m_pendingCr = false;
        if (*p == '\n') {
            ++p;
            m_lineStart = offset + 1;
        }
    }
    while (p < end) {
        const char* const lineEnd = FindLineBreak(p, end);
        if (lineEnd == end)
            break;
        AddLine(m_lineStart, offset + (lineEnd - data));
        p = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (p == end)
                m_pendingCr = true;
            else if (*p == '\n')
                ++p;
        }
        m_lineStart = offset + (p - data);
    }
    m_scanned += count;
}

void StreamedText::Finish()
{
    if (m_lineStart < m_scanned)
        AddLine(m_lineStart, m_scanned);
    m_blockStarts.shrink_to_fit();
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
