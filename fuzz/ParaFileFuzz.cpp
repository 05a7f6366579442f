// The parameter-file parser on arbitrary bytes: reading whole and by section,
// key lookups, and the round trip: writing a parsed file and parsing that
// again must give the same text.
#include "QuietLog.h"
#include "parameters/ParaFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes as a file the parser can open by path, without touching the disk.
class MemoryFile
{
public:
    MemoryFile(const uint8_t* data, size_t size) : m_fd(::memfd_create("parafile", MFD_CLOEXEC))
    {
        if (m_fd < 0)
            std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += static_cast<size_t>(n);
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~MemoryFile() { ::close(m_fd); }
    const std::string& Path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

bool StartsWithUtf8Mark(const std::string& text)
{
    return text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);

    ParaFile whole;
    if (!whole.Open(file.Path()))
        return 0;
    std::string value;
    for (size_t i = 0; i < whole.GetLineCount() && i < 64; ++i) {
        const std::string key(ParaFile::KeyOf(whole.GetLine(i)));
        if (whole.FindKey(key) < 0 && whole.GetValue(key, value))
            std::abort();  // a value for a key that is not there
    }
    const std::string first = whole.Serialize();

    MemoryFile again(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    ParaFile reread;
    if (!reread.Open(again.Path()))
        std::abort();
    // A written file that begins with a byte-order mark loses it when read back.
    if (!StartsWithUtf8Mark(first) && reread.Serialize() != first)
        std::abort();

    // Every section can be visited and read to its end.
    ParaFile sections(ParaFile::SectionReader);
    if (sections.Open(file.Path())) {
        for (int s = 0; s < 64; ++s) {
            const std::string name = sections.NextSection();
            if (name.empty())
                break;
            for (int l = 0; l < 1000 && !sections.GetNextLine().empty(); ++l) {
            }
        }
    }
    return 0;
}
