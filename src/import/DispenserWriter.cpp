#include "import/DispenserWriter.h"

#include "postprocessor/NcFileOutput.h"
#include "postprocessor/NcNumber.h"

#include <cmath>
#include <limits>

namespace {

std::string F3(double v)
{
    return NcNumber::Fixed(v, 3);
}

std::string I(int v)
{
    return std::to_string(v);
}

// Dots across a pad side of this length; at least 1.
int DotCount(double length, double needle)
{
    const double n = std::trunc((length - needle / 2) / (1.5 * needle));
    if (!(n >= 1) || n > std::numeric_limits<int>::max())
        return 1;
    return static_cast<int>(n);
}

} // namespace

DispenserWriter::DispenserWriter(const DispenserSettings& settings, const std::vector<GerberAperture>& apertures)
    : m_settings(settings), m_apertures(apertures), m_dispenseZ(settings.boardHeight + settings.dispensingHeight),
      m_travelZ(settings.boardHeight + settings.travelHeight)
{}

void DispenserWriter::Line(const std::string& text)
{
    m_out += text;
    m_out += "\r\n";
}

void DispenserWriter::SetDirection(bool on)
{
    if (on == m_direction)
        return;
    m_direction = on;
    Line(on ? "#O3=1" : "#O3=0");
}

void DispenserWriter::StepA(int amount)
{
    // 64-bit so a long program cannot overflow; written values stay small
    // because the direction alternates.
    const long long next = m_a > 0 ? static_cast<long long>(m_a) - amount : static_cast<long long>(m_a) + amount;
    m_a = static_cast<int>(std::max<long long>(std::min<long long>(next, std::numeric_limits<int>::max()),
                                               std::numeric_limits<int>::min()));
}

void DispenserWriter::Dot()
{
    Line("G1 Z" + F3(m_dispenseZ) + " F5000");
    SetDirection(true);
    StepA(m_settings.dotSize);
    Line("G1 A" + I(m_a) + " F" + I(m_settings.dotSpeed));
    if (m_settings.dotRetract != 0) {
        SetDirection(false);
        StepA(m_settings.dotRetract);
        Line("G1 A" + I(m_a) + " F" + I(m_settings.dotSpeed));
    }
    Line("G0 Z" + F3(m_travelZ));
}

bool DispenserWriter::DispensePad(unsigned aperture)
{
    if (aperture >= m_apertures.size())
        return true;
    const double d = m_settings.needleDiameter;
    const double pitch = 1.5 * d;
    const int nx = DotCount(m_apertures[aperture].width, d);
    const int ny = DotCount(m_apertures[aperture].height, d);
    // The grid is centred on the pad for odd and even counts alike.
    if (nx > 1 || ny > 1) {
        Line("G0 X=X-" + F3(0.75 * d * (nx - 1)) + " Y=Y-" + F3(0.75 * d * (ny - 1)));
        Line("#10=X");
    }
    for (int i = 0; i < ny; ++i) {
        if (i > 0)
            Line("G0 X=#10 Y=Y+" + F3(pitch));
        for (int j = 0; j < nx; ++j) {
            if (j > 0)
                Line("G0 X=X+" + F3(pitch));
            Dot();
        }
        // A single pad can hold a million dots: the budget looks after each row.
        if (m_budget != nullptr &&
            !m_budget->Check(m_out.size(), m_done + static_cast<std::uint64_t>(i + 1) * 1000 / ny, m_total))
            return false;
    }
    return true;
}

std::string DispenserWriter::Program(const std::vector<GerberPad>& pads)
{
    m_budget = nullptr;
    std::string text;
    Program(pads, text);
    return text;
}

bool DispenserWriter::Program(const std::vector<GerberPad>& pads, ProgramBudget& budget, std::string& text)
{
    m_budget = &budget;
    const bool written = Program(pads, text);
    m_budget = nullptr;
    return written;
}

bool DispenserWriter::Program(const std::vector<GerberPad>& pads, std::string& text)
{
    m_out.clear();
    text.clear();
    m_total = static_cast<std::uint64_t>(pads.size()) * 1000;
    m_done = 0;
    m_a = 0;
    const int halfApproach = m_settings.approach / 2;
    Line("(Gerberfile Importfilter for Dodizor)");
    Line("(Pasten-Dispenser)");
    Line("%");
    Line("G54");
    Line("G0Z20");
    Line("M6 T01");
    Line("G79 (Werkzeuglaenge vermessen)");
    Line("G43");
    Line("#O3=1 (Dispenser Richtung)");
    m_direction = true;
    Line("#O8=1 (Druckluft)");
    Line("G0 A=A+" + I(halfApproach));
    Line("G0 A=A-" + I(halfApproach));
    m_a = m_settings.dotRetract;
    Line("G0 A=A-" + I(m_a));
    Line("M01 (Warten auf Benutzer, Kan\xC3\xBCle putzen)");
    Line("G0 Z" + F3(m_travelZ));
    for (const GerberPad& pad : pads) {
        Line("G0 X" + F3(pad.x) + " Y" + F3(pad.y));
        if (!DispensePad(pad.aperture) ||
            (m_budget != nullptr && !m_budget->Check(m_out.size(), m_done += 1000, m_total))) {
            m_out.clear();
            m_out.shrink_to_fit();
            return false;
        }
    }
    Line("#O8=0 (Druckluft aus)");
    Line("G0 Z50");
    Line("#O3=0 (Dispenser r\xC3\xBC"
         "ckw\xC3\xA4rts)");
    StepA(m_settings.retract / 2);
    Line("G0 A" + I(m_a));
    StepA(m_settings.retract / 2);
    Line("G0 A" + I(m_a));
    Line("");
    Line("M30");
    Line("");
    text = std::move(m_out);
    m_out.clear();
    return true;
}

bool DispenserWriter::WriteFile(const std::string& path, const std::string& text, std::string& error)
{
    return NcFileOutput::Write(path, text, false, error);
}
