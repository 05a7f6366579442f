/*
 * Loads a workpiece model in two steps, ReadModel parsing the file into m_read and ShowModel
 * handing it to the view, while the remaining methods forward to the view.
 */
#include "toolpath/gui/GraficHoleModelView.h"

#include "foundation/LogMessage.h"
#include "toolpath/StlReader.h"
#include "toolpath/gui/GCodeGrafic.h"

bool GraficHoleModelView::ReadModel(const std::string& path)
{
    // Dropped first, so that after a failed read ShowModel finds nothing and the view keeps its
    // model.
    m_read.reset();
    try {
        m_read = StlReader::ReadFile(path);
        return true;
    } catch (const StlError& e) {
        LogMessage(Log3DGraphics | LogError, "Grafic: model not loaded: %s", e.what());
        return false;
    }
}

void GraficHoleModelView::ShowModel()
{
    if (!m_read)
        return;
    m_view.SetModel(*m_read);
    m_read.reset();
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
