/*
 * Backs the DXF import dialog. The number fields are reached through a table of member pointers,
 * so one getter and one setter serve them all, and Apply hands the settings on to the post
 * processor's layers. The list of switched-off names links the constructor with Apply: it fills in
 * individual mode, and an Apply in global mode switches those layers on again and empties it.
 * Settings and post processor are held by reference and must outlive the form.
 */
#include "import/DxfImportForm.h"

#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "import/DxfLayerAssignment.h"
#include "postprocessor/PostProcessor.h"

#include <algorithm>

DxfImportForm::DxfImportForm(DXF_Settings& settings, PostProcessor& pp) : m_settings(settings), m_pp(pp)
{
    if (Global())
        return;
    // A disabled layer that has a record is skipped, since its record may be what switched it off.
    for (const auto& layer : m_pp.m_layers)
        if (!layer.m_params.m_enabled && !layer.m_segments.empty() && m_settings.FindLayer(layer.m_params.m_name) < 0)
            m_switchedOff.push_back(layer.m_params.m_name);
}

const std::vector<DxfImportForm::NumberField>& DxfImportForm::NumberFields()
{
    using S = DXF_Settings;
    // Built once on the first call, so pointers handed out by FindField stay valid.
    static const std::vector<NumberField> fields = {
        {"ID_Zdepth", &S::ZTiefe, true},
        {"ID_Spindle", &S::SpindelSpeed, true},
        {"ID_XYFeed", &S::Feedrate, true},
        {"ID_TopMat", &S::TopMat, true},
        {"ID_ZSafe", &S::ZG0, false},
        {"ID_ZFeed", &S::ZFeed, true},
        {"ID_DrillZ", &S::DrillDepth, true},
        {"ID_DrillR", &S::DrillR, true},
        {"ID_DrillP", &S::DrillP, true},
        {"ID_DrillQ", &S::DrillQ, true},
        {"ID_DrillFeed", &S::DrillFeed, true},
        {"ID_ScaleValue", &S::ScaleValue, false},
        {"ID_LaserPower", &S::LaserPower, false},
    };
    return fields;
}

const DxfImportForm::NumberField* DxfImportForm::FindField(const std::string& name)
{
    // Compares the text of the names; an unknown name gives null, which callers must expect.
    for (const auto& f : NumberFields())
        if (name == f.name)
            return &f;
    return nullptr;
}

std::string DxfImportForm::Text(const NumberField& f) const
{
    return Utils::FormatNumber(m_settings.*f.value, 9, true);
}

void DxfImportForm::SetNumber(const NumberField& f, double value)
{
    m_settings.*f.value = value;
}

std::string DxfImportForm::RelativeSafeZ() const
{
    // ZG0 counts from zero, not from the material: ZG0 25 with TopMat 20 shows 5.
    return Utils::FormatNumber(m_settings.ZG0 - m_settings.TopMat, 3, false);
}

std::string DxfImportForm::SafeZLabel() const
{
    return Global() ? TextMark("Safe Z") : TextMark("Safe Z (G53)\nfor Tool change");
}

bool DxfImportForm::HasDrillPoints() const
{
    for (const auto& layer : m_pp.m_layers)
        if (!layer.m_points.empty())
            return true;
    return false;
}

void DxfImportForm::SetInch(bool on)
{
    // Either way the factor is overwritten, so a scale typed in by hand is lost.
    m_settings.Inch = on ? 1 : 0;
    m_settings.ScaleValue = on ? 25.4 : 1.0;
}

std::vector<std::string> DxfImportForm::Apply()
{
    // Taken before ApplySettings, which clears the enabled flag of the layers it leaves out;
    // afterwards nothing would tell them from layers that were already off.
    std::vector<std::string> wasOn;
    for (const auto& layer : m_pp.m_layers)
        if (layer.m_params.m_enabled)
            wasOn.push_back(layer.m_params.m_name);
    const auto contains = [](const std::vector<std::string>& v, const std::string& n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    std::vector<std::string> leftOut = DxfLayerAssignment(m_settings, m_pp).ApplySettings();
    // Global assignment does not touch the enabled flag, so the layers must be switched on here.
    if (Global()) {
        for (auto& layer : m_pp.m_layers)
            if (contains(m_switchedOff, layer.m_params.m_name))
                layer.m_params.m_enabled = true;
        // Emptied so that a layer switched off later in global mode is not turned on by the next
        // Apply.
        m_switchedOff.clear();
    }
    // Only what the assignment itself switched off is switched on again.
    for (const auto& name : leftOut)
        if (contains(wasOn, name) && !contains(m_switchedOff, name))
            m_switchedOff.push_back(name);
    return leftOut;
}

std::array<std::string, 9> DxfImportForm::Extremas()
{
    // Computed anew on each call before the figures are read, which is why this method is not
    // const.
    m_pp.CalcExtents();
    const auto& e = m_pp.m_extents;
    const auto n = [](double v) { return Utils::FormatNumber(v, 9, true); };
    return {n(e.scaledMin.x), n(e.scaledMax.x),  n(e.scaledMin.y),  n(e.scaledMax.y), n(e.scaledMin.z),
            n(e.scaledMax.z), n(e.scaledSize.x), n(e.scaledSize.y), n(e.scaledSize.z)};
}
