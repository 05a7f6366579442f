#pragma once

#include "import/HoleModelView.h"

class GCodeGrafic;

// Lets the hole-job import place its model in the tool-path view.
class GraficHoleModelView : public HoleModelView {
public:
    explicit GraficHoleModelView(GCodeGrafic& view) : m_view(view) {}

    bool LoadModel(const std::string& path, int mode) override;
    void SetModelTool(int tool) override;
    bool GetModelExtents(XyzVector& min, XyzVector& max) override;
    void SetModelOffset(const XyzVector& offset) override;

private:
    GCodeGrafic& m_view;
};
