/*
 * Decides whether a firmware file may go to a module and prepares what is sent. The version rules
 * compare only the hardware text and the path; Load then reads the bytes and leaves it to Assign
 * to check and keep them. Both clear the old content first, so a failure leaves the object
 * unloaded. MakeKey mixes the seed and a word of the kept bytes with generator output.
 */
#include "driver/FirmwareFile.h"

#include "foundation/TextMark.h"

#include "driver/CRuntimeRandom.h"
#include "foundation/encryptions.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

uint32_t ReadLe32(const uint8_t* p)
{
    // Widened before shifting, since p[3] << 24 as an int could reach the sign bit. Bytes 78 56 34
    // 12 hex give 0x12345678.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The part of a path after its last 'V': the version and extension.
std::string VersionTail(const std::string& path)
{
    const size_t v = path.find_last_of('V');
    return v == std::string::npos ? path : path.substr(v + 1);
}

} // namespace

const char* FirmwareErrorText(FirmwareError error)
{
    switch (error) {
    case FirmwareError::None:
        return "";
    case FirmwareError::NeedsNewerFirmware:
        return TextMark("Hardware version V1.10 and higher needs at\nleast firmware version V1.40 to work properly.");
    case FirmwareError::IncompatibleFirmware:
        return TextMark(
            "Firmware version V1.40 is incompatible with\nhardware version V1.00. Please use V1.35 instead.");
    case FirmwareError::FileNotFound:
        return TextMark("File not found");
    case FirmwareError::InvalidFile:
        return TextMark("Not a valid firmware update file");
    case FirmwareError::CommunicationLost:
        return TextMark("Communication problem or power lost");
    case FirmwareError::KeyRefused:
        return TextMark("Error setting encryption key");
    case FirmwareError::Rejected:
        return TextMark("Hardware module has rejected firmware file");
    }
    return "";
}

FirmwareError FirmwareFile::CheckVersion(const std::string& hardware, const std::string& path)
{
    const std::string tail = VersionTail(path);
    // Plain text order, which works while the versions have equally many digits: with "Hw V1.20"
    // and "Corvane V135.rom" the tail "135.rom" sorts before "140.rom" and the file is refused.
    if (hardware >= "Hw V1.10" && tail < "140.rom")
        return FirmwareError::NeedsNewerFirmware;
    // Only the first 8 characters count, so the hardware text may go on after V1.00.
    if (hardware.compare(0, 8, "Hw V1.00") == 0 && tail == "140.rom") {
        const std::string stem = std::filesystem::path(path).stem().string();
        const std::string model = stem.substr(0, stem.find(' '));
        if (model == "Corvane" || model == "Lumark")
            return FirmwareError::IncompatibleFirmware;
    }
    return FirmwareError::None;
}

FirmwareError FirmwareFile::Load(const std::string& path)
{
    m_bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FirmwareError::FileNotFound;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size != kFileSize)
        return FirmwareError::InvalidFile;
    std::vector<uint8_t> bytes(kFileSize);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(kFileSize));
    // The file may have become shorter since its size was taken.
    if (in.gcount() != static_cast<std::streamsize>(kFileSize))
        return FirmwareError::InvalidFile;
    return Assign(std::move(bytes));
}

FirmwareError FirmwareFile::Assign(std::vector<uint8_t> bytes)
{
    m_bytes.clear();
    if (bytes.size() != kFileSize)
        return FirmwareError::InvalidFile;
    // The CRC covers the image alone; the header word in bytes 4 to 7 is not part of it.
    const uint32_t crc = encryptions::Crc32(0, bytes.data() + kHeaderSize, static_cast<int>(kImageSize));
    if (crc != ReadLe32(bytes.data()))
        return FirmwareError::InvalidFile;
    m_bytes = std::move(bytes);
    return FirmwareError::None;
}

std::array<uint8_t, FirmwareFile::kKeySize> FirmwareFile::MakeKey(uint32_t seed) const
{
    std::array<uint8_t, kKeySize> key{};
    CRuntimeRandom random(seed);
    // Fills bytes 4 to 127. The header word later replaces bytes 4 to 7, so the first four values
    // are drawn but dropped, and byte 8 holds the fifth.
    for (size_t k = 0; k + 4 < kKeySize; ++k)
        key[4 + k] = static_cast<uint8_t>(random.Next() & 0xFF);
    // Low byte first: seed 0x01020304 gives 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        key[i] = static_cast<uint8_t>(seed >> (8 * i));
    for (size_t i = 4; i < 8 && i < m_bytes.size(); ++i)
        key[i] = m_bytes[i];
    return key;
}

std::string FirmwareFile::MaskPrefix(const std::string& moduleName)
{
    return moduleName.substr(0, 12);
}

std::string FirmwareFile::ProposeFile(const std::string& folder, const std::string& prefix)
{
    std::string best;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        // The length test keeps the prefix and the extension from overlapping in a short name.
        const bool matches = name.size() >= prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
                             name.compare(name.size() - 4, 4, ".rom") == 0;
        // Text order again: of two names that differ only in the version, V140 wins over V135.
        if (matches && name > best)
            best = name;
    }
    return best;
}
