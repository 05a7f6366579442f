#pragma once

// The icon of a tool type in the tool-type image list: the type itself for
// 1..19; custom (0) and any type the list has no icon for show the question
// mark at 20. Index 0 is the blank picture and never a type's icon.
constexpr int ToolTypeIconCount = 21;
constexpr int CustomToolIcon = 20;

int ToolTypeImageIndex(int type);
