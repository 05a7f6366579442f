#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// The system calls the video capture backend makes, behind one seam so that
// the backend can be driven without a camera.
class V4l2Io {
public:
    virtual ~V4l2Io() = default;

    // Paths of the video device nodes, sorted by their number.
    virtual std::vector<std::string> ListNodes() = 0;
    virtual int Open(const std::string& path) = 0; // -1 on failure
    virtual void Close(int fd) = 0;
    // -1 with errno set on failure.
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* Map(int fd, std::size_t length, off_t offset) = 0; // nullptr on failure
    virtual void Unmap(void* address, std::size_t length) = 0;
    // True when a frame can be dequeued; false after the timeout or Interrupt.
    virtual bool WaitReadable(int fd, int timeoutMs) = 0;
    // Ends a WaitReadable of another thread early, where the seam can.
    virtual void Interrupt(int fd) = 0;

    // The process's real device access (through libv4l2 when available,
    // which converts the device's formats to RGB).
    static V4l2Io& System();
};
