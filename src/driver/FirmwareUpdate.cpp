/*
 * Runs a firmware update against an abstract target. Run checks version and file before the module
 * is touched, then Transfer opens the target, sets the key, writes the image in address order and
 * asks for the final status. The first failing step decides the result and skips the later ones.
 */
#include "driver/FirmwareUpdate.h"

#include "driver/FirmwareTarget.h"

#include <random>

int FirmwareUpdate::BlockLength(uint32_t address)
{
    if (address >= FirmwareFile::kImageSize)
        return 0;
    // The image has 32800 bytes, so at address 32704 only 96 are left and the last block is short.
    const uint32_t left = static_cast<uint32_t>(FirmwareFile::kImageSize) - address;
    return static_cast<int>(left < kBlockSize ? left : kBlockSize);
}

int FirmwareUpdate::BlockCount()
{
    // Rounds up to count the short last block: (32800 + 223) / 224 = 147.
    return static_cast<int>((FirmwareFile::kImageSize + kBlockSize - 1) / kBlockSize);
}

FirmwareError FirmwareUpdate::Run(const std::string& hardware, const std::string& path, FirmwareTarget& target,
                                  uint32_t seed, const Progress& progress)
{
    if (const FirmwareError version = FirmwareFile::CheckVersion(hardware, path); version != FirmwareError::None)
        return version;
    FirmwareFile file;
    if (const FirmwareError loaded = file.Load(path); loaded != FirmwareError::None)
        return loaded;
    return Transfer(file, target, seed, progress);
}

FirmwareError FirmwareUpdate::Transfer(const FirmwareFile& file, FirmwareTarget& target, uint32_t seed,
                                       const Progress& progress)
{
    // Checked before Open, because Image() points to real bytes only in a loaded file.
    if (!file.IsLoaded())
        return FirmwareError::InvalidFile;
    if (!target.Open())
        return FirmwareError::CommunicationLost;

    FirmwareError result = FirmwareError::None;
    const auto key = file.MakeKey(seed);
    if (!target.SetKey(key.data())) {
        result = FirmwareError::KeyRefused;
    } else {
        for (uint32_t address = 0; address < FirmwareFile::kImageSize; address += kBlockSize) {
            if (progress)
                progress(address);
            if (!target.WriteBlock(address, BlockLength(address), file.Image() + address)) {
                result = FirmwareError::CommunicationLost;
                break;
            }
        }
        if (result == FirmwareError::None) {
            int level = 0;
            uint16_t reference = 0;
            const bool answered = target.FinalStatus(level, reference);
            // Both values must reach their minimum. The full image size is reported only on
            // acceptance, so progress otherwise stops at 32704 or below.
            if (!answered || level < kAcceptedLevel || reference < kAcceptedReference)
                result = FirmwareError::Rejected;
            else if (progress)
                progress(static_cast<uint32_t>(FirmwareFile::kImageSize));
        }
    }
    // Refused keys and failed blocks come through here too, so returning early above would leave
    // the module open.
    target.Close();
    return result;
}

uint32_t FirmwareUpdate::FreshSeed()
{
    std::random_device device;
    return static_cast<uint32_t>(device());
}
