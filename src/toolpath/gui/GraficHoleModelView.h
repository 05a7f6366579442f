/*
 * Connects the hole import's model calls to one tool-path view, with room for one mesh.
 */
#pragma once

#include "import/HoleModelView.h"
#include "toolpath/StlMesh.h"

#include <optional>

class GCodeGrafic;

// Lets the hole-job import place its model in the tool-path view.
class GraficHoleModelView : public HoleModelView {
public:
    explicit GraficHoleModelView(GCodeGrafic& view) : m_view(view) {}

    bool ReadModel(const std::string& path) override;
    void ShowModel() override;
    void SetModelTool(int tool) override;
    bool GetModelExtents(XyzVector& min, XyzVector& max) override;
    void SetModelOffset(const XyzVector& offset) override;

private:
    // Held by reference, so the view must outlive this object.
    GCodeGrafic& m_view;
    std::optional<StlMesh> m_read;
};
