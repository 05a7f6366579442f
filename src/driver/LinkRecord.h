#pragma once
// One command record of a data frame (type, len, len data bytes) and the
// builders with the value encodings of every record type.

#include "driver/ThcSettings.h"

#include <cstddef>
#include <cstdint>

enum LinkCommand : uint8_t {
    CMD_NOP = 0,
    CMD_SET_AXIS_POSITION = 1,
    CMD_POSITIONS = 2,
    CMD_ACCELERATION = 3,
    CMD_VELOCITY = 4,
    CMD_STOP = 5,
    CMD_FEED_OVERRIDE = 6,
    CMD_OUTPUTS = 9,
    CMD_CLEAR_BUFFER = 10,
    CMD_STOP_MASKS = 11,
    CMD_MAPPING_PAIR = 12,
    CMD_PWM = 13,
    CMD_UPDATE_KEY = 14,
    CMD_FIRMWARE_BLOCK = 15,
    CMD_SPINDLE_OVERRIDE = 16,
    CMD_UBUF_OUTPUT = 17,
    CMD_THC = 20,
    CMD_SET_PARAMETER = 22,
    CMD_GET_PARAMETER = 23,
    CMD_SYNCED_OUTPUT = 24,
    CMD_HANDWHEEL_MODE = 25,
    CMD_HANDWHEEL_TARGET = 26,
    CMD_DISPLAY_TEXT = 27,
    CMD_MODBUS_REQUEST = 28,
    CMD_MODBUS_FETCH = 29,
};

struct LinkRecord {
    static constexpr size_t kMaxSize = 256; // a record never exceeds a frame's payload

    uint8_t type = CMD_NOP;
    uint8_t len = 0;
    uint8_t data[255] = {};

    size_t Size() const { return static_cast<size_t>(len) + 2; }
    // Writes type, len and data; out holds Size() bytes.
    void CopyTo(uint8_t* out) const;
    // True for the record types that count as queued positions.
    bool IsPositionRecord() const { return type == CMD_POSITIONS || type == 8; }
    // True for the records that halt the axes (a stop, a cleared queue, a
    // feed override of 0): their frame is repeated every tick until answered.
    bool IsHalt() const
    {
        return type == CMD_STOP || type == CMD_CLEAR_BUFFER ||
               (type == CMD_FEED_OVERRIDE && len >= 2 && data[0] == 0 && data[1] == 0);
    }

    // Builders: false (record unchanged) for arguments outside the field ranges.
    static LinkRecord Nop();
    static LinkRecord Simple(LinkCommand type); // NOP, STOP, CLEAR_BUFFER, MODBUS_FETCH
    bool SetAxisPosition(int axis, int32_t count);
    bool Positions(uint16_t ref, const int32_t* counts, int n);
    bool Acceleration(uint16_t accel, uint16_t filter, uint16_t third, uint16_t estop, bool v135);
    bool Velocity(uint16_t raw);
    bool FeedOverride(double percent);
    bool SpindleOverride(double percent);
    bool Outputs(uint16_t ref, uint16_t word);
    bool StopMasks(uint32_t select, uint32_t state, uint32_t estopSelect, bool v135);
    bool MappingPair(uint8_t first, uint8_t second);
    bool Pwm(uint16_t ref, double dutyPercent, double value, bool newerThan131);
    bool UpdateKey(const uint8_t key[128]);
    bool FirmwareBlock(uint16_t address, const uint8_t* bytes, int m);
    bool UbufOutput(uint8_t bit, bool on);
    bool Thc(const ThcSettings& s);
    bool SetParameter(uint16_t id, const int32_t* values, int n);
    bool GetParameter(uint16_t id, int n);
    bool SyncedOutput(uint16_t ref, uint8_t bit, bool on);
    bool HandwheelMode(double v, double vmax, double t1, double t2);
    bool HandwheelTarget(int32_t first, const int32_t* targets, int n);
    bool DisplayText(uint16_t word, const char* text);
    bool ModbusRequest(const uint8_t* bytes, int m);
};

// Value encodings; the results are clamped to their field width and a value
// that had to be clamped is logged.
// Velocity: false when v lies outside 0 to vmax x 1.0000076295109483.
bool EncodeVelocity(double v, double vmax, uint16_t* raw);
// Acceleration fields from vmax, acceleration, filter and third time (s) and
// e-stop deceleration; false for vmax or accelerations not above 0.
bool EncodeAcceleration(double vmax, double accel, double filterTime, double thirdTime, double estopDecel,
                        uint16_t* accelRaw, uint16_t* filterRaw, uint16_t* thirdRaw, uint16_t* estopRaw);
