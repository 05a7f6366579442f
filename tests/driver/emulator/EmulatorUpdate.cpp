/*
 * Collects the blocks of a firmware image and judges it by CRC-32 once a block reaches the image's
 * end. Key must come first, as Block ignores data until then.
 */
#include "EmulatorUpdate.h"

#include "EmulatorCodec.h"

#include <zlib.h>

namespace emu {

void EmulatorUpdate::Key(const std::vector<uint8_t>& data)
{
    if (data.size() < 128)
        return;
    m_active = true;
    m_blocks = 0;
    m_level = 0;
    m_reference = 0;
    // Bytes no block writes stay 0xFF and count in the CRC.
    m_image.assign(kImageSize, 0xFF);
}

bool EmulatorUpdate::Block(const std::vector<uint8_t>& data)
{
    if (!m_active || data.size() < 3)
        return false;
    const uint16_t address = Rd16(data.data());
    const size_t length = data.size() - 2;
    if (address + length <= m_image.size())
        std::copy(data.begin() + 2, data.end(), m_image.begin() + address);
    ++m_blocks;
    m_reference = static_cast<uint16_t>(address + length);
    if (address + length >= kImageSize) {
        const uLong crc = crc32(0L, m_image.data(), static_cast<uInt>(m_image.size()));
        const bool good = static_cast<uint32_t>(crc) == expectedCrc;
        m_level = good ? 4095 : 0;
        m_reference = good ? 32576 : 0;
    }
    // A negative silentAfter never matches; 3 gives true on the third block only, counted from the
    // last accepted key.
    return silentAfter >= 0 && m_blocks == silentAfter;
}

uint32_t WithExtensionOutputs(uint32_t inputs, uint16_t outputs)
{
    return inputs | (outputs & 0xFFu);
}

} // namespace emu
