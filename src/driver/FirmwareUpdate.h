#pragma once

#include "driver/FirmwareFile.h"

#include <cstdint>
#include <functional>
#include <string>

class FirmwareTarget;

// One firmware update: file checks, key block, the image in blocks, and the
// module's verdict. Blocking; the GUI runs it on a worker.
class FirmwareUpdate {
public:
    static constexpr uint32_t kBlockSize = 224;
    // Status after the last block that means the module took the image.
    static constexpr int kAcceptedLevel = 4095;
    static constexpr uint16_t kAcceptedReference = 32576;

    // Progress in image bytes, 0..kImageSize, reported before each block.
    using Progress = std::function<void(uint32_t address)>;

    // Length of the block at an image address (the last one is shorter).
    static int BlockLength(uint32_t address);
    static int BlockCount();

    // Checks the file before the module is opened; once opened, the module is
    // always closed again, whatever happens.
    static FirmwareError Run(const std::string& hardware, const std::string& path, FirmwareTarget& target,
                             uint32_t seed, const Progress& progress = {});
    // The transfer of an already loaded file.
    static FirmwareError Transfer(const FirmwareFile& file, FirmwareTarget& target, uint32_t seed,
                                  const Progress& progress = {});
    // A fresh seed for the key block.
    static uint32_t FreshSeed();
};
