#pragma once

#include "camera/CamProperty.h"

#include <functional>

class wxButton;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxWindow;

// One picture property on the set-up dialog's page: its name, a slider over
// the device's range and a "Default Value" button. Sends every finished
// slider change and the default through `send`.
class PropertyRow {
public:
    using Send = std::function<void(int id, int value)>;

    PropertyRow(wxWindow* page, const CamProperty& property, Send send);
    ~PropertyRow();
    PropertyRow(const PropertyRow&) = delete;
    PropertyRow& operator=(const PropertyRow&) = delete;

    wxSizer* GetSizer() const { return m_sizer; }
    wxStaticText* Label() const { return m_label; }
    wxSlider* Slider() const { return m_slider; }
    wxButton* DefaultButton() const { return m_default; }
    int GetPropertyId() const { return m_id; }

private:
    wxWindow* m_page;
    wxSizer* m_sizer;
    wxStaticText* m_label;
    wxSlider* m_slider;
    wxButton* m_default;
    int m_id;
    int m_defaultValue;
    Send m_send;
};
