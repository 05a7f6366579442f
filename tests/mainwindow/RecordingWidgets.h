#pragma once

#include "mainwindow/GuiWidgets.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Widgets that remember what was written to them and count the writes.
class RecordingWidgets : public GuiWidgets {
public:
    struct Widget {
        bool enabled = true;
        bool shown = true;
        bool pressed = false;
        bool lamp = false;
        bool red = false;
        int slider = 0;
        std::string label, toolTip, text;
        Picture picture = Picture::Empty;
        // Tells a picture set to Empty from one that was never set, as both leave the same value
        // in picture.
        bool hasPicture = false;
        int minWidth = 0, minHeight = 0;
    };

    // A window of the kind; registering it as another kind fails.
    void Add(int id, DisplayKind kind) { m_kinds[id] = kind; }

    // An id that was not added has no kind, so the answer is false for it whatever kind is asked.
    bool IsKind(int id, DisplayKind kind) const override
    {
        auto it = m_kinds.find(id);
        return it != m_kinds.end() && it->second == kind;
    }
    bool IsEnabled(int id) const override { return At(id).enabled; }
    void Enable(int id, bool on) override { Write(id).enabled = on; }
    void Show(int id, bool on) override { Write(id).shown = on; }
    void SetLabel(int id, const std::string& label) override { Write(id).label = label; }
    void SetToggle(int id, bool pressed) override { Write(id).pressed = pressed; }
    void SetLamp(int id, bool on) override { Write(id).lamp = on; }
    bool IsLampOn(int id) const override { return At(id).lamp; }
    void SetToolTip(int id, const std::string& text) override { Write(id).toolTip = text; }
    void SetText(int id, const std::string& text) override { Write(id).text = text; }
    void SetSliderPosition(int id, int position) override { Write(id).slider = position; }
    int GetSliderPosition(int id) const override { return At(id).slider; }
    void SetPicture(int id, Picture picture) override
    {
        Widget& w = Write(id);
        w.picture = picture;
        w.hasPicture = true;
    }
    void SetMinSize(int id, int width, int height) override
    {
        Widget& w = Write(id);
        w.minWidth = width;
        w.minHeight = height;
    }
    void SetFeedHoldColour(int sliderId, bool red) override
    {
        Write(sliderId).red = red;
        // Counts calls, not differences: setting red twice gives 2 here and adds 2 to writes.
        ++colourChanges;
    }

    // Test access that creates a default widget for a new id, so a test can prepare state without
    // raising writes.
    Widget& operator[](int id) { return m_widgets[id]; }
    int writes = 0;
    int colourChanges = 0;

private:
    Widget& Write(int id)
    {
        ++writes;
        return m_widgets[id];
    }
    // Returns a copy, with the defaults for an unknown id, because a const read must not insert
    // into the map. Such a widget therefore reads as enabled with slider 0.
    Widget At(int id) const
    {
        auto it = m_widgets.find(id);
        return it == m_widgets.end() ? Widget{} : it->second;
    }

    std::map<int, DisplayKind> m_kinds;
    std::map<int, Widget> m_widgets;
};
