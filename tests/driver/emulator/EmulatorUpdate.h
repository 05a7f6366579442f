#pragma once

#include <cstdint>
#include <vector>

namespace emu {

// A module's firmware update as the emulator plays it: the key block starts
// it, each block is stored and answered with a type-15 progress report, and
// after the last block the image's CRC-32 decides: the level 4095 with
// reference 32576 when it is the one the test set, 0 and 0 (a refusal)
// otherwise. After block silentAfter the module stops answering.
class EmulatorUpdate {
public:
    static constexpr uint16_t kImageSize = 32800;

    uint32_t expectedCrc = 0;
    int silentAfter = -1;

    bool Active() const { return m_active; }
    void Key(const std::vector<uint8_t>& data);
    // True when the module is to fall silent after this block.
    bool Block(const std::vector<uint8_t>& data);
    uint16_t Level() const { return m_level; }
    uint16_t Reference() const { return m_reference; }
    int Blocks() const { return m_blocks; }

private:
    bool m_active = false;
    int m_blocks = 0;
    uint16_t m_level = 0;
    uint16_t m_reference = 0;
    std::vector<uint8_t> m_image;
};

// Outputs of the I/O extension read back in bits 0..7 of the input word it
// reports (on top of what the test set there).
uint32_t WithExtensionOutputs(uint32_t inputs, uint16_t outputs);

} // namespace emu
