/*
 * Answers a colour picker's questions about its buttons and holds the chosen index, taking 0 for
 * one that its checks refuse.
 */
#include "tools/ToolColourChoice.h"

#include "tools/ToolColour.h"

#include <algorithm>

ToolColourChoice::ToolColourChoice(int materialCount) : m_materialCount(std::max(0, materialCount))
{}

int ToolColourChoice::ButtonCount() const
{
    // With 40 materials there are 10 buttons, 0 to 9; with 30 or fewer there are none.
    return std::max(0, m_materialCount - ToolColourFirstEntry);
}

int ToolColourChoice::MaterialOfButton(int button) const
{
    return ToolColourMaterial(button, m_materialCount);
}

void ToolColourChoice::Preset(int colourIndex)
{
    m_selection = colourIndex >= 0 && colourIndex < m_materialCount ? colourIndex : 0;
}

void ToolColourChoice::Click(int button)
{
    m_selection = button >= 0 && button < ButtonCount() ? button : 0;
}
