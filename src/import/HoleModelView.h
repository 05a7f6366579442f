#pragma once

#include "foundation/XyzVector.h"

#include <string>

// The tool-path view's model operations that a hole-job import needs: the
// shoe's model is shown under the tool path it produces.
class HoleModelView {
public:
    virtual ~HoleModelView() = default;
    // Reads an STL model for ShowModel; any thread (the view is not
    // touched). False when it does not read.
    virtual bool ReadModel(const std::string& path) = 0;
    // GUI thread: the model read last goes into the view.
    virtual void ShowModel() = 0;
    // The tool whose path is drawn with the model.
    virtual void SetModelTool(int tool) = 0;
    // The loaded model's corners; false when no model is loaded.
    virtual bool GetModelExtents(XyzVector& min, XyzVector& max) = 0;
    virtual void SetModelOffset(const XyzVector& offset) = 0;
};
