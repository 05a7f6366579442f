#pragma once
// A named POSIX shared-memory object mapped read/write into this process.

#include <cstddef>
#include <string>

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Opens an object another process created and maps all of it; never creates one.
    // Fails when it does not exist or is smaller than minSize bytes. `name` is given
    // without the leading '/'.
    bool OpenExisting(const std::string& name, size_t minSize);
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // Creates (or resizes) an object of `size` zero bytes readable and writable by the
    // owner only; for the process that owns the object. False on failure.
    static bool Create(const std::string& name, size_t size);
    static void Remove(const std::string& name);

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};
