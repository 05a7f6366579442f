/*
 * Maps a named shared-memory object for a process that uses it, and creates or removes such
 * objects for their owner. The mapping is held by the instance, whereas Create and Remove act on
 * the name alone and map nothing.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ObjectName(const std::string& name)
{
    return "/" + name;
}

} // namespace

SharedMemory::~SharedMemory()
{
    Close();
}

bool SharedMemory::OpenExisting(const std::string& name, size_t minSize)
{
    Close();
    // No O_CREAT: the section belongs to the reading process.
    int fd = ::shm_open(ObjectName(name).c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    // Touching pages past the object's end raises SIGBUS, so a short object is refused here. An
    // empty one cannot be mapped.
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<size_t>(st.st_size) < minSize ||
        static_cast<size_t>(st.st_size) == 0) {
        ::close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd); // the mapping keeps the object alive
    if (p == MAP_FAILED)
        return false;
    m_data = p;
    m_size = size;
    return true;
}

void SharedMemory::Close()
{
    if (m_data != nullptr)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

bool SharedMemory::Create(const std::string& name, size_t size)
{
    int fd = ::shm_open(ObjectName(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes ftruncate adds read as zero.
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

// Removes only the name; existing mappings stay valid until they are unmapped.
void SharedMemory::Remove(const std::string& name)
{
    ::shm_unlink(ObjectName(name).c_str());
}
