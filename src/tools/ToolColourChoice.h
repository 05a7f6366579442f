#pragma once

// What the colour picker holds: one button per tool colour index (index k
// shows material entry 30 + k) and the chosen index. Indexes outside the
// material table are taken as 0, whether preset or clicked.
class ToolColourChoice {
public:
    explicit ToolColourChoice(int materialCount);

    int ButtonCount() const;
    // The material entry button k shows: the one a tool of colour index k is
    // drawn with, -1 for the default material.
    int MaterialOfButton(int button) const;

    void Preset(int colourIndex);
    void Click(int button);
    int Selection() const { return m_selection; }

private:
    int m_materialCount;
    int m_selection = 0;
};
