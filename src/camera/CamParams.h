#pragma once

#include "camera/CamProperty.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CaptureLibrary;

struct CamColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const CamColour&) const = default;
};

// The settings of one opened camera: its names and device, the picture
// properties the device offers, and how its picture is turned and marked.
class CamParams {
public:
    static constexpr int PropertyCount = 10;
    static const std::array<const char*, PropertyCount>& PropertyNames();

    CamParams(int deviceIndex, CaptureLibrary& capture);
    virtual ~CamParams() = default;
    CamParams(const CamParams&) = default;
    CamParams& operator=(const CamParams&) = default;

    // Re-reads the properties the device offers with a valid range.
    void ReadProperties();
    static bool IsValidProperty(const CamProperty& property);

    const std::vector<CamProperty>& GetProperties() const { return m_properties; }
    bool GetFirstProperty(CamProperty& property);
    bool GetNextProperty(CamProperty& property);
    // Sends the value to the device; on success the record keeps it, so
    // that the saved configuration holds what the operator chose.
    bool SetProperty(int id, int value, int flag);

    int GetDeviceIndex() const { return m_deviceIndex; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetDeviceName() const { return m_deviceName; }

    int GetImageFlags() const { return m_flags; }
    double GetAngle() const { return m_angle; }
    void SetImageFlags(int flags, double angle);
    double GetCrossX() const { return m_crossX; }
    double GetCrossY() const { return m_crossY; }
    void SetCrossPosition(double x, double y);
    bool IsCrossShown() const { return m_crossShown; }
    CamColour GetCrossColour() const { return m_crossColour; }
    void SetCross(bool shown, CamColour colour);
    bool IsCircleShown() const { return m_circleShown; }
    CamColour GetCircleColour() const { return m_circleColour; }
    void SetCircle(bool shown, CamColour colour);
    double GetCircleRadius() const { return m_circleRadius; }
    void SetCircleRadius(double radius);

    // Grows with every change of the picture settings, so a display knows
    // when to draw again without a new frame.
    uint64_t GetRevision() const { return m_revision; }

private:
    CaptureLibrary* m_capture;
    std::vector<CamProperty> m_properties;
    int m_cursor = -1;
    std::string m_deviceName;
    std::string m_name;
    int m_deviceIndex;
    int m_flags = 0;
    double m_angle = 0.0;
    bool m_crossShown = true;
    CamColour m_crossColour{255, 0, 0};
    double m_crossX = 50.0;
    double m_crossY = 50.0;
    bool m_circleShown = false;
    CamColour m_circleColour{0, 255, 0};
    double m_circleRadius = 10.0;
    uint64_t m_revision = 0;
};
