/*
 * Checks detached signatures with libsodium, over a string in memory or over a mapped file. Both
 * ways need the library initialised and a signature of exactly SignatureSize bytes. A file that
 * cannot be opened or mapped gives false, just as a wrong signature does.
 */
#include "support/UpdateSignature.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool Ready()
{
    // sodium_init() returns 1 when it had already run, so only a negative value is a failure. The
    // static makes the call happen once, even with several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

const UpdateSignature::PublicKey& UpdateSignature::ReleaseKey()
{
    // Public half of the release signing key; the secret half never leaves the release machine.
    static const PublicKey key = {0x3d, 0x40, 0x17, 0xc3, 0xe8, 0x43, 0x89, 0x5a, 0x92, 0xb7, 0x0a,
                                  0xa7, 0x4d, 0x1b, 0x7e, 0xbc, 0x9c, 0x98, 0x2c, 0xcf, 0x2e, 0xc4,
                                  0x96, 0x8c, 0xc0, 0xcd, 0x55, 0xf1, 0x2a, 0xf4, 0x66, 0x0c};
    return key;
}

bool UpdateSignature::Verify(const std::string& data, const std::string& signature, const PublicKey& key)
{
    // libsodium is given no signature length and reads 64 bytes, so a shorter string would be read
    // past its end.
    if (!Ready() || signature.size() != SignatureSize)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                       key.data()) == 0;
}

bool UpdateSignature::VerifyFile(const std::string& path, const std::string& signature, const PublicKey& key)
{
    // Mapped, not read: a package may be far larger than the memory to spare.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file is verified as an empty string.
    if (size == 0) {
        ::close(fd);
        return Verify(std::string(), signature, key);
    }
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return false;
    const bool ok = Ready() && signature.size() == SignatureSize &&
                    crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                                static_cast<const unsigned char*>(data), size, key.data()) == 0;
    ::munmap(data, size);
    return ok;
}
