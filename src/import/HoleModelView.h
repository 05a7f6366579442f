#pragma once

#include "foundation/XyzVector.h"

#include <string>

// The tool-path view's model operations that a hole-job import needs: the
// shoe's model is shown under the tool path it produces.
class HoleModelView {
public:
    virtual ~HoleModelView() = default;
    // Loads an STL model; false when it does not load.
    virtual bool LoadModel(const std::string& path, int mode) = 0;
    // The tool whose path is drawn with the model.
    virtual void SetModelTool(int tool) = 0;
    // The loaded model's corners; false when no model is loaded.
    virtual bool GetModelExtents(XyzVector& min, XyzVector& max) = 0;
    virtual void SetModelOffset(const XyzVector& offset) = 0;
};
