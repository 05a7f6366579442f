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

    bool IsOpen() const { return data_ != nullptr; }
    void* Data() const { return data_; }
    size_t Size() const { return size_; }

    // Creates (or resizes) an object of `size` zero bytes readable and writable by the
    // owner only; for the process that owns the object. False on failure.
    static bool Create(const std::string& name, size_t size);
    static void Remove(const std::string& name);

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};
