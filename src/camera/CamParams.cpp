/*
 * Keeps one camera's settings. The device's properties are read through the capture library into a
 * local list, which SetProperty updates only after the device has accepted a value. Turning, cross
 * and circle settings are merely stored here, and their setters raise m_revision for displays to
 * compare.
 */
#include "camera/CamParams.h"

#include "camera/CaptureLibrary.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"

// The position in this array is the property id handed to the capture library, so the order must
// not change. The names are translated later, in ReadProperties.
const std::array<const char*, CamParams::PropertyCount>& CamParams::PropertyNames()
{
    static const std::array<const char*, PropertyCount> names{
        TextMark("Brightness"),  TextMark("Contrast"),     TextMark("Hue"),
        TextMark("Saturation"),  TextMark("Sharpness"),    TextMark("Gamma"),
        TextMark("ColorEnable"), TextMark("WhiteBalance"), TextMark("BacklightCompensation"),
        TextMark("Gain")};
    return names;
}

// The display name starts as the device name; this relies on m_deviceName being declared before
// m_name.
CamParams::CamParams(int deviceIndex, CaptureLibrary& capture)
    : m_capture(&capture), m_deviceName(capture.GetDeviceName(deviceIndex)), m_name(m_deviceName),
      m_deviceIndex(deviceIndex)
{
    ReadProperties();
}

void CamParams::ReadProperties()
{
    m_properties.clear();
    // An old position means nothing in the rebuilt list, so GetNextProperty returns false until
    // GetFirstProperty is called again.
    m_cursor = -1;
    for (int id = 0; id < PropertyCount; ++id) {
        CaptureControl control;
        if (!m_capture->GetVideoSetting(m_deviceIndex, id, control))
            continue; // the device lacks it
        CamProperty property;
        property.id = id;
        property.name = TextCatalog::Translate(PropertyNames()[static_cast<std::size_t>(id)]);
        property.minimum = control.minimum;
        property.maximum = control.maximum;
        property.step = control.step;
        property.defaultValue = control.defaultValue;
        property.value = control.value;
        property.flag = control.flags;
        if (IsValidProperty(property))
            m_properties.push_back(property);
    }
}

bool CamParams::IsValidProperty(const CamProperty& p)
{
    // Both bounds are inclusive, and a range of a single value passes. A property with range 0 to
    // 255 and value 300 is left out of the list.
    return p.maximum >= p.minimum && p.value >= p.minimum && p.value <= p.maximum && p.defaultValue >= p.minimum &&
           p.defaultValue <= p.maximum;
}

bool CamParams::GetFirstProperty(CamProperty& property)
{
    if (m_properties.empty())
        return false;
    m_cursor = 0;
    property = m_properties.front();
    return true;
}

bool CamParams::GetNextProperty(CamProperty& property)
{
    // With three properties and the cursor at 2, 2 + 1 >= 3 ends the walk. The reset to -1 makes
    // further calls fail too, and the caller's property stays untouched.
    if (m_cursor < 0 || m_cursor + 1 >= static_cast<int>(m_properties.size())) {
        m_cursor = -1;
        return false;
    }
    ++m_cursor;
    property = m_properties[static_cast<std::size_t>(m_cursor)];
    return true;
}

// An id that ReadProperties did not list returns false without the device being asked.
bool CamParams::SetProperty(int id, int value, int flag)
{
    for (CamProperty& property : m_properties) {
        if (property.id != id)
            continue;
        if (!m_capture->SetVideoSetting(m_deviceIndex, id, value, flag))
            return false;
        property.value = value;
        property.flag = flag;
        return true;
    }
    return false;
}

void CamParams::SetImageFlags(int flags, double angle)
{
    m_flags = flags;
    m_angle = angle;
    // Raised on every call, even with unchanged values: a display may redraw needlessly but does
    // not miss a change.
    ++m_revision;
}

void CamParams::SetCrossPosition(double x, double y)
{
    m_crossX = x;
    m_crossY = y;
    ++m_revision;
}

void CamParams::SetCross(bool shown, CamColour colour)
{
    m_crossShown = shown;
    m_crossColour = colour;
    ++m_revision;
}

void CamParams::SetCircle(bool shown, CamColour colour)
{
    m_circleShown = shown;
    m_circleColour = colour;
    ++m_revision;
}

void CamParams::SetCircleRadius(double radius)
{
    m_circleRadius = radius;
    ++m_revision;
}
