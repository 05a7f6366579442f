#include "import/DXF_Settings.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <ctime>

namespace {

std::string LayerKey(const char* name, int index)
{
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%02d", index);
    return std::string("DXF_LAYER_") + name + suffix;
}

std::string Number(double v)
{
    return Utils::FormatNumber(v, 9, true);
}

// Reading and writing walk the same field list, so the two cannot drift apart.
struct Io {
    ParaFile& file;
    bool save;

    void Int(const std::string& key, int& v) const
    {
        std::string text;
        if (save)
            file.SetValue(key, Utils::IntToText(v));
        else if (file.GetValue(key, text))
            v = Utils::TextToInt(text);
    }
    void Int64(const std::string& key, int64_t& v) const
    {
        std::string text;
        if (save)
            file.SetValue(key, std::to_string(v));
        else if (file.GetValue(key, text))
            v = std::strtoll(text.c_str(), nullptr, 10);
    }
    void Flag(const std::string& key, bool& v) const
    {
        int i = v ? 1 : 0;
        Int(key, i);
        v = i != 0;
    }
    void Real(const std::string& key, double& v) const
    {
        std::string text;
        if (save)
            file.SetValue(key, Number(v));
        else if (file.GetValue(key, text))
            v = Utils::TextToDouble(text);
    }
    void Text(const std::string& key, std::string& v) const
    {
        std::string text;
        if (save)
            file.SetValue(key, EscapeNewlines(v));
        else if (file.GetValue(key, text))
            v = UnescapeNewlines(text);
    }
    void RawText(const std::string& key, std::string& v) const
    {
        if (save)
            file.SetValue(key, v);
        else
            file.GetValue(key, v);
    }
};

void Globals(const Io& io, DXF_Settings& s)
{
    io.Int("DXF_withLN", s.withLN);
    io.Int("DXF_Individual", s.Individual);
    io.Int("DXF_OffsetSel", s.OffsetSel);
    io.Real("DXF_ZTiefe", s.ZTiefe);
    io.Real("DXF_ZFeed", s.ZFeed);
    io.Real("DXF_SpindelSpeed", s.SpindelSpeed);
    io.Real("DXF_Feedrate", s.Feedrate);
    io.Int("DXF_Tool", s.Tool);
    io.Real("DXF_TopMat", s.TopMat);
    io.Real("DXF_ZG0", s.ZG0);
    io.Int("DXF_Inch", s.Inch);
    io.Int("DXF_CV", s.CV);
    io.Int("DXF_DrillCycle", s.DrillCycle);
    io.Real("DXF_DrillDepth", s.DrillDepth);
    io.Real("DXF_DrillR", s.DrillR);
    io.Real("DXF_DrillQ", s.DrillQ);
    io.Real("DXF_DrillP", s.DrillP);
    io.Real("DXF_DrillFeed", s.DrillFeed);
    io.Int("DXF_DrillTool", s.DrillTool);
    io.Int("DXF_Scale", s.Scale);
    io.Real("DXF_ScaleValue", s.ScaleValue);
    io.Int("DXF_Laser", s.Laser);
    io.Real("DXF_LaserPower", s.LaserPower);
    // Older files hold the flag as "DXF_Tangential": read both, write the one.
    if (io.save) {
        io.Int("DXF_TangKnife", s.TangKnife);
    } else {
        io.Int("DXF_Tangential", s.TangKnife);
        io.Int("DXF_TangKnife", s.TangKnife);
    }
    io.Text("DXF_Leadin", s.Leadin);
    io.Text("DXF_Leadout", s.Leadout);
}

void Layer(const Io& io, DXF_Settings::tLayerRecord& r, int i)
{
    io.RawText(LayerKey("Name", i), r.Name);
    io.Flag(LayerKey("used", i), r.used);
    io.Int(LayerKey("Tool", i), r.Tool);
    io.Int(LayerKey("Drill", i), r.Drill);
    io.Int(LayerKey("Cycle", i), r.Cycle);
    io.Real(LayerKey("Spindle", i), r.Spindle);
    io.Real(LayerKey("MATTOP", i), r.MATTOP);
    io.Real(LayerKey("G0Z", i), r.G0Z);
    io.Real(LayerKey("ZValue", i), r.ZValue);
    io.Real(LayerKey("ZFeed", i), r.ZFeed);
    io.Real(LayerKey("XYFeed", i), r.XYFeed);
    io.Real(LayerKey("drillZ", i), r.drillZ);
    io.Real(LayerKey("drillR", i), r.drillR);
    io.Real(LayerKey("drillQ", i), r.drillQ);
    io.Real(LayerKey("drillP", i), r.drillP);
    io.Real(LayerKey("drillFeed", i), r.drillFeed);
    io.Int64(LayerKey("TimeStamp", i), r.TimeStamp);
}

} // namespace

DXF_Settings::DXF_Settings(SecondsNow now) : m_now(std::move(now))
{
    if (!m_now)
        m_now = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

int64_t DXF_Settings::Now() const
{
    return m_now();
}

void DXF_Settings::SetDefaults()
{
    const SecondsNow now = m_now;
    *this = DXF_Settings(now);
    for (int i = 0; i < LayerCount; ++i)
        ResetLayer(i);
}

void DXF_Settings::ResetLayer(int index)
{
    tLayerRecord& r = m_layers[static_cast<std::size_t>(index)];
    r = tLayerRecord();
    r.Spindle = SpindelSpeed;
    r.Tool = Tool;
    r.ZValue = ZTiefe;
    r.MATTOP = TopMat;
    r.G0Z = ZG0;
    r.ZFeed = ZFeed;
    r.XYFeed = Feedrate;
    r.drillZ = DrillDepth;
    r.drillR = DrillR;
    r.drillP = DrillP;
    r.drillQ = DrillQ;
    r.Cycle = DrillCycle;
    r.drillFeed = DrillFeed;
    r.Drill = DrillTool;
    r.TimeStamp = Now();
}

int DXF_Settings::FindLayer(const std::string& name) const
{
    for (int i = 0; i < LayerCount; ++i)
        if (m_layers[static_cast<std::size_t>(i)].Name == name)
            return i;
    return -1;
}

int DXF_Settings::FindOldestLayer() const
{
    int oldest = 0;
    for (int i = 1; i < LayerCount; ++i)
        if (m_layers[static_cast<std::size_t>(i)].TimeStamp < m_layers[static_cast<std::size_t>(oldest)].TimeStamp)
            oldest = i;
    return oldest;
}

void DXF_Settings::Touch(int index)
{
    m_layers[static_cast<std::size_t>(index)].TimeStamp = Now();
}

void DXF_Settings::Store(ParaFile& file) const
{
    // The walk is shared with Load, which needs a mutable record.
    DXF_Settings copy = *this;
    const Io io{file, true};
    Globals(io, copy);
    for (int i = 0; i < LayerCount; ++i)
        Layer(io, copy.m_layers[static_cast<std::size_t>(i)], i);
}

bool DXF_Settings::Save(ParaFile& file) const
{
    Store(file);
    if (!file.Write()) {
        LogMessage(LogImportFilter | LogError, "DXF_Import::Config could not be saved to %s", file.GetName().c_str());
        return false;
    }
    LogMessage(LogImportFilter | LogVerbose, "DXF_Import::Config saved");
    return true;
}

void DXF_Settings::Load(ParaFile& file)
{
    SetDefaults();
    const Io io{file, false};
    Globals(io, *this);
    for (int i = 0; i < LayerCount; ++i) {
        ResetLayer(i);
        Layer(io, m_layers[static_cast<std::size_t>(i)], i);
    }
}
