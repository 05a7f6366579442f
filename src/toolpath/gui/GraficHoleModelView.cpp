#include "toolpath/gui/GraficHoleModelView.h"

#include "toolpath/gui/GCodeGrafic.h"

bool GraficHoleModelView::LoadModel(const std::string& path, int mode)
{
    return m_view.LoadModel(path, mode);
}

void GraficHoleModelView::SetModelTool(int tool)
{
    m_view.SetModelTool(tool);
}

bool GraficHoleModelView::GetModelExtents(XyzVector& min, XyzVector& max)
{
    return m_view.GetModelExtents(min, max);
}

void GraficHoleModelView::SetModelOffset(const XyzVector& offset)
{
    m_view.SetModelOffset(offset);
}
