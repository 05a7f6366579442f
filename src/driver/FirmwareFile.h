#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why a firmware file or its transfer was refused.
enum class FirmwareError {
    None,
    NeedsNewerFirmware,   // hardware 1.10 or later with firmware before 1.40
    IncompatibleFirmware, // firmware 1.40 on hardware 1.00
    FileNotFound,
    InvalidFile,       // wrong size or CRC
    CommunicationLost, // module not opened or a block refused
    KeyRefused,
    Rejected // the module did not take the image
};

// English text of an error, a key of the text catalogue.
const char* FirmwareErrorText(FirmwareError error);

// A module firmware file: CRC-32 of the image, a header word for the key
// block, then the image sent unchanged.
class FirmwareFile {
public:
    static constexpr size_t kFileSize = 32808;
    static constexpr size_t kHeaderSize = 8;
    static constexpr size_t kImageSize = kFileSize - kHeaderSize;
    static constexpr size_t kKeySize = 128;

    // Version rules between module hardware text (e.g. "Hw V1.20") and file
    // path, checked before the file is read.
    static FirmwareError CheckVersion(const std::string& hardware, const std::string& path);

    // Reads and validates the file; the buffer is kept only when it is valid.
    FirmwareError Load(const std::string& path);
    // As Load, for bytes already in memory (size and CRC checked).
    FirmwareError Assign(std::vector<uint8_t> bytes);

    bool IsLoaded() const { return m_bytes.size() == kFileSize; }
    const uint8_t* Image() const { return m_bytes.data() + kHeaderSize; }

    // Key block: seed, header word, then the low bytes of the generator's
    // fifth and following values for that seed.
    std::array<uint8_t, kKeySize> MakeKey(uint32_t seed) const;

    // The file name pattern prefix for a module name: its first 12 characters.
    static std::string MaskPrefix(const std::string& moduleName);
    // Of the ".rom" files in the folder whose names start with the prefix,
    // the greatest name; empty when there is none.
    static std::string ProposeFile(const std::string& folder, const std::string& prefix);

private:
    std::vector<uint8_t> m_bytes;
};
