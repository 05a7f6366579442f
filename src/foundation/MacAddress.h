#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A module's Ethernet address: six bytes in transmission order and a valid flag.
class MacAddress {
public:
    MacAddress() = default;

    void Clear();
    void Set(const uint8_t* bytes);  // copies six bytes, valid afterwards
    void CopyTo(uint8_t* out) const; // six bytes, whatever the valid flag
    bool IsValid() const { return valid != 0; }
    const uint8_t* Bytes() const { return addr; }

    // "00:1A:2B:3C:4D:5E" (upper case), or "XX:XX:XX:XX:XX:XX" when not valid.
    std::string ToString() const;
    // Accepts exactly six pairs of hex digits separated by ':'; on failure the
    // address is invalid (bytes of pairs already read stay). Returns validity.
    bool Parse(std::string_view text);

    // Only two valid addresses with equal bytes are equal.
    bool operator==(const MacAddress& o) const;
    bool operator!=(const MacAddress& o) const { return !(*this == o); }

    uint8_t addr[6] = {};
    uint8_t valid = 0;
};

static_assert(sizeof(MacAddress) == 7);
