#include "foundation/LogFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

LogFile::~LogFile()
{
    Close();
}

bool LogFile::Trim(const std::string& path, int64_t keepBytes)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return !fs::exists(path);
    if (static_cast<int64_t>(size) <= keepBytes)
        return true;

    fs::path tmp = fs::path(path).replace_extension(".tmp");
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        in.seekg(static_cast<std::streamoff>(size) - keepBytes);
        std::vector<char> tail(static_cast<size_t>(keepBytes));
        in.read(tail.data(), keepBytes);
        if (in.gcount() != keepBytes)
            return false;
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(tail.data(), keepBytes);
        out.close();
        if (!out) {
            fs::remove(tmp, ec);
            return false;
        }
    }
    // rename replaces the log in one step, so a failure keeps the old file
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool LogFile::Open(const std::string& path)
{
    Trim(path, KeepBytes);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        return false;
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = f;
    return true;
}

void LogFile::Close()
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool LogFile::IsOpen() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_file != nullptr;
}

void LogFile::Write(std::string_view line)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_file)
        return;
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}
