#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The frames of the remote-support relay: a 24-byte little-endian header
// and the payload layouts of hello, window images, input events and files.
// Everything a peer sends is checked before it is used.
class RelayProtocol {
public:
    static constexpr size_t HeaderSize = 24;
    static constexpr uint32_t MaxPayload = 67108864;
    static constexpr uint32_t MaxFileSize = 52428800;
    static constexpr size_t MaxNameLength = 255;
    static constexpr size_t InputEventSize = 27;
    static constexpr size_t WindowHeaderSize = 22;
    static constexpr size_t FileHeaderSize = 12;

    enum Type : uint16_t {
        MsgHello = 1,
        MsgViewerReady = 5,
        MsgClientReady = 6,
        MsgWindowsBlob = 17,
        MsgInputEvent = 33,
        MsgFileRequest = 64,
        MsgFileToViewer = 65,
        MsgFileToClient = 66,
        MsgPing = 240,
        MsgPong = 241,
    };

    struct Header {
        uint16_t type = 0;
        uint32_t length = 0;
        uint32_t sequence = 0;
        uint64_t time = 0;
    };
    // time: microseconds since 1601-01-01 UTC.
    static std::array<uint8_t, HeaderSize> EncodeHeader(uint16_t type, uint32_t length, uint32_t sequence,
                                                        uint64_t time);
    // None when the magic, the version or the length is wrong.
    static std::optional<Header> DecodeHeader(const uint8_t* bytes);
    // The largest payload a frame of this type from the relay can need: a
    // file of MaxFileSize packed as badly as it can be; a few bytes for the rest.
    static uint32_t MaxInboundPayload(uint16_t type);
    static uint64_t TimeSince1601(int64_t unixMicros);

    // One JSON line: role, token and, when not empty, machine_id.
    static std::string HelloText(const std::string& token, const std::string& machineId);

    // rgb: width * height * 3 bytes, rows top to bottom.
    static std::vector<uint8_t> WindowBlob(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rgb);

    enum InputKind : uint8_t { MouseMove = 1, ButtonDown = 2, ButtonUp = 3, Wheel = 4, KeyDown = 5, KeyUp = 6 };
    struct InputEvent {
        uint8_t kind = 0;
        uint8_t button = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t wheel = 0;
        uint32_t key = 0; // letters arrive as 97..122 and are given here as 65..90
        uint32_t character = 0;
    };
    static std::optional<InputEvent> DecodeInputEvent(const uint8_t* payload, size_t size);

    struct File {
        std::string name; // last path component only; may be empty
        std::vector<uint8_t> data;
    };
    // 1 to MaxFileSize bytes; the name is reduced to its last component.
    static std::optional<std::vector<uint8_t>> EncodeFile(const std::string& name, const std::vector<uint8_t>& data);
    // None when the payload is short, the sizes are out of range, the name is
    // unsafe or the block does not unpack to exactly the announced size.
    static std::optional<File> DecodeFile(const uint8_t* payload, size_t size);
    // The cleaned name of a file payload whose header DecodeFile would take;
    // the data is not unpacked.
    static std::optional<std::string> DecodeFileName(const uint8_t* payload, size_t size);
    // The last component of a peer's file name; none for "..", ".", control
    // characters or more than MaxNameLength bytes.
    static std::optional<std::string> CleanFileName(const std::string& name);
};
