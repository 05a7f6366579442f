#pragma once

#include "import/DXF_Settings.h"

#include <string>
#include <vector>

class PostProcessor;

// Hands the DXF import settings to a post processor and fills every layer's
// machining values: the global ones, or in individual mode the values
// remembered under the layer's name.
class DxfLayerAssignment {
public:
    DxfLayerAssignment(DXF_Settings& settings, PostProcessor& pp) : m_settings(settings), m_pp(pp) {}

    // Settings and every layer. Layers with segments that have no remembered
    // record in individual mode are disabled (they would be cut with zero
    // feeds and depths) and named in the result.
    std::vector<std::string> ApplySettings();
    // False for an index out of range or, in individual mode, a layer with
    // segments whose name is not remembered.
    bool AssignLayer(int index, bool useGlobal);
    // Remembers the layer's values under its name, reusing the oldest record
    // for a new name.
    void StoreLayerSettings(int index);

private:
    DXF_Settings& m_settings;
    PostProcessor& m_pp;
};
