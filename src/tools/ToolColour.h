#pragma once

// The material entry of the tool-path view's table in which a tool of the
// stored colour index is drawn and its colour shown: index k is entry 30 + k
// while that entry exists; 0 (and any index without an entry) is the
// default material, -1.
constexpr int ToolColourFirstEntry = 30;
int ToolColourMaterial(int colourIndex, int materialCount);
