#pragma once

#include "import/DXF_Settings.h"

#include <array>
#include <string>
#include <vector>

class PostProcessor;

// What the DXF import dialog shows of the settings and the drawing, apart
// from its controls: the number fields by window name, the enabling by
// layer mode, the inch switch and the drawing's extents.
class DxfImportForm {
public:
    struct NumberField {
        const char* name;
        double DXF_Settings::*value;
        // Editable only while every layer takes the global values.
        bool globalOnly;
    };
    static const std::vector<NumberField>& NumberFields();
    static const NumberField* FindField(const std::string& name);

    // In individual mode, layers already off that hold segments but have no
    // remembered values were left out for that reason alone (an operator's
    // choice is remembered): they come back in global mode like those Apply leaves out.
    DxfImportForm(DXF_Settings& settings, PostProcessor& pp);

    std::string Text(const NumberField& f) const;
    // The number the field's check read; never the field's text again.
    void SetNumber(const NumberField& f, double value);
    // Safe height over the top of material, three decimals.
    std::string RelativeSafeZ() const;
    bool Global() const { return m_settings.Individual == 0; }
    std::string SafeZLabel() const;
    bool HasDrillPoints() const;
    // Inch drawings are scaled by 25.4; the scale field shows the factor.
    void SetInch(bool on);
    // Applies settings and layers; the layers left out for lack of values.
    // Layers left out in individual mode are taken again in global mode.
    std::vector<std::string> Apply();
    // X-, X+, Y-, Y+, Z-, Z+ and the sizes X, Y, Z, scaled.
    std::array<std::string, 9> Extremas();

private:
    DXF_Settings& m_settings;
    PostProcessor& m_pp;
    std::vector<std::string> m_switchedOff;
};
