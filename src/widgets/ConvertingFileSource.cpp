/*
 * Chooses at opening between two ways of reading: straight from the disk source, or from a UTF-8
 * copy held in memory. Size and Read follow m_converted, so callers see UTF-8 sizes and offsets
 * for a converted file.
 */
#include "widgets/ConvertingFileSource.h"

#include "widgets/ProgramText.h"

#include <algorithm>
#include <cstring>

bool ConvertingFileSource::Open(const std::string& path)
{
    Close();
    if (!m_disk.Open(path))
        return false;
    char head[4];
    const int64_t got = m_disk.Read(head, sizeof head);
    // A failed read gives a negative count, taken here as no bytes and so no mark.
    if (!ProgramText::HasWideMark(std::string_view(head, static_cast<size_t>(std::max<int64_t>(got, 0))))) {
        // Start again from the first byte.
        m_disk.Close();
        return m_disk.Open(path);
    }
    const int64_t size = m_disk.Size();
    if (size < 0) {
        m_disk.Close();
        return false;
    }
    std::string bytes(head, static_cast<size_t>(got));
    // The larger of the two sizes is used so that the bytes already read are never cut off.
    bytes.resize(static_cast<size_t>(std::max(size, got)));
    int64_t done = got;
    while (done < size) {
        const int64_t n = m_disk.Read(bytes.data() + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    m_disk.Close();
    // If reading stops early, say at 60 of 100 bytes, the unread zero bytes are dropped before
    // conversion.
    bytes.resize(static_cast<size_t>(done));
    m_text = ProgramText::WideToUtf8(bytes);
    m_converted = true;
    return true;
}

int64_t ConvertingFileSource::Size()
{
    return m_converted ? static_cast<int64_t>(m_text.size()) : m_disk.Size();
}

int64_t ConvertingFileSource::Read(char* buffer, int64_t count)
{
    if (!m_converted)
        return m_disk.Read(buffer, count);
    // m_at never passes the text's end, so the difference cannot wrap; at the end, or for a
    // negative count, 0 is returned.
    const size_t n = std::min(static_cast<size_t>(std::max<int64_t>(count, 0)), m_text.size() - m_at);
    std::memcpy(buffer, m_text.data() + m_at, n);
    m_at += n;
    return static_cast<int64_t>(n);
}

void ConvertingFileSource::Close()
{
    m_disk.Close();
    m_converted = false;
    m_text.clear();
    m_text.shrink_to_fit();
    m_at = 0;
}
