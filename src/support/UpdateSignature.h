#pragma once

#include <array>
#include <cstdint>
#include <string>

// Ed25519 detached signatures of update listings and packages. The public
// key is pinned in the program; a package is offered and installed only
// when its signature verifies.
class UpdateSignature {
public:
    using PublicKey = std::array<uint8_t, 32>;
    static constexpr size_t SignatureSize = 64;

    // The key of the update server's releases.
    static const PublicKey& ReleaseKey();
    // signature: the 64 raw bytes; false for any other length.
    static bool Verify(const std::string& data, const std::string& signature, const PublicKey& key);
    static bool VerifyFile(const std::string& path, const std::string& signature, const PublicKey& key);
};
