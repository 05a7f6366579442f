#include "import/GerberBlockReader.h"

bool GerberBlockReader::AppendLine()
{
    m_chunk.resize(ChunkSize);
    m_in.read(m_chunk.data(), static_cast<std::streamsize>(m_chunk.size()));
    const std::streamsize n = m_in.gcount();
    if (n <= 0)
        return false;
    m_consumed += static_cast<std::uint64_t>(n);
    if (m_pos > 4096 && m_pos * 2 > m_buffer.size()) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    // Lines are joined without a separator, so CR, LF and CR LF all simply
    // drop out, whichever of them the file ends its lines with.
    for (std::streamsize i = 0; i < n; ++i) {
        const char c = m_chunk[static_cast<std::size_t>(i)];
        if (c != '\r' && c != '\n')
            m_buffer += c;
    }
    return true;
}

void GerberBlockReader::Drop(std::size_t upTo)
{
    m_pos = upTo == std::string::npos ? m_buffer.size() : upTo;
}

bool GerberBlockReader::ReadBlock(std::vector<std::string>& words)
{
    words.clear();
    m_parameter = false;
    for (;;) {
        // A single character left at the end of the stream is no statement.
        while (Left() <= 1)
            if (!AppendLine())
                return false;
        if (m_buffer[m_pos] != '%')
            break;
        // Parameter block: everything up to the closing "%" or the end of
        // the stream, split at "*".
        m_parameter = true;
        ++m_pos;
        std::size_t close = Find('%');
        while (close == std::string::npos && AppendLine())
            close = Find('%');
        const std::size_t end = close == std::string::npos ? m_buffer.size() : close;
        std::size_t start = m_pos;
        while (start < end) {
            std::size_t star = m_buffer.find('*', start);
            if (star == std::string::npos || star > end)
                star = end;
            if (star > start)
                words.emplace_back(m_buffer, start, star - start);
            start = star + 1;
        }
        Drop(close == std::string::npos ? close : close + 1);
        if (!words.empty())
            return true;
        m_parameter = false; // "%%": nothing in it, read on
    }
    std::size_t star = Find('*');
    while (star == std::string::npos && AppendLine())
        star = Find('*');
    if (star == std::string::npos) {
        Drop(std::string::npos);
        return false;
    }
    words.emplace_back(m_buffer, m_pos, star - m_pos);
    Drop(star + 1);
    return true;
}
