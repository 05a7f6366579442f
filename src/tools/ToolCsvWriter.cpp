/*
 * Turns tool records into semicolon-separated text and stores such text in a file. Write joins the
 * title block, the header and one row per tool into a single string, while WriteFile is a separate
 * step, so the text can be made without touching the disk. In Header and Row the machine kind
 * decides first, and the chosen layout counts only on machines that are neither plasma nor
 * waterjet cutters. The two make that choice separately, so a change of columns has to be made in
 * both.
 */
#include "tools/ToolCsvWriter.h"

#include "foundation/FormatString.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"
#include "parameters/MachineKinds.h"
#include "parameters/StagedFiles.h"
#include "tools/FixedText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// These lists are read by people: their heads are translated (with as many
// fields). The SmartWop and EstlCam heads are what those programs read.
const char* const kPlasmaHeader =
    TextMark("Name;Type;T-No.;Place;Kerf;Mat-H;Pierce H;Pierce D;max rpm;Current;default F;max Life;used Time\n");
const char* const kWaterjetHeader = TextMark("Name;Type;T-No.;Place;max rpm;sand;default F;max Life;used Time\n");
const char* const kPlainHeader =
    TextMark("Name;Type;T-No.;Place;Dia 1;Len 1;Dia 2;Len 2;max rpm;default S;default F;max Life;used Time\n");
const char* const kSmartWopHeader =
    Verbatim("Name;Type;T-No.;Place;Dia 1;Len 1;Dia 2;Len 2;max rpm;default S;default F;max "
             "Life;used Time;AE;ZP;ZF;FM;FZ;ZW;AB\n");
const char* const kEstlCamHeader = Verbatim(
    "Name;Paramset;Type;Suitability;Number;Diameter;Angle;Tip_Dia;Offset;R_Edge;H_Cut;Flutes;Dpp;Plunge_Angle;F;Fz;"
    "Rpm;Dpp_F;F_F;Fz_F;Rpm_F;Dpp_D;Peck;Fz_D;Rpm_D;Stepover;Step_Height;T_Stepover;T_Width;T_Osc;Pitch;IT_D1;OT_D1;"
    "IT_D2;OT_D2;Cool_Flood;Cool_Mist;Comment;Image\n");

// Appends "value;" pieces of one row.
class RowText {
public:
    // Appends straight to the caller's string, which must outlive this object.
    explicit RowText(std::string& out) : m_out(out) {}
    RowText& Text(const std::string& s) { return Put(ToolCsvWriter::Field(s)); }
    RowText& Int(int v) { return Put(std::to_string(v)); }
    RowText& Num(double v, int decimals) { return Put(FixedText(v, decimals)); }
    // The separator goes in front of each field but the first, so a row has none at its end and an
    // empty text still takes up a column.
    RowText& Put(const std::string& s)
    {
        if (!m_first)
            m_out += ';';
        m_first = false;
        m_out += s;
        return *this;
    }
    // The EstlCam row ends with ";" before its second half and "\n".
    void End() { m_out += '\n'; }

private:
    std::string& m_out;
    bool m_first = true;
};

} // namespace

ToolCsvWriter::ToolCsvWriter(int machineKind, Layout layout) : m_machineKind(machineKind), m_layout(layout)
{}

std::string ToolCsvWriter::Field(const std::string& text)
{
    if (text.find_first_of(";\"") == std::string::npos)
        return text;
    // For example, the text A;6" becomes "A;6""": the inner quote is doubled and the whole is
    // enclosed in quotes.
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ToolCsvWriter::Header() const
{
    if (m_machineKind == MachineKinds::PlasmaCutter)
        return kPlasmaHeader;
    if (m_machineKind == MachineKinds::WaterjetCutter)
        return kWaterjetHeader;
    switch (m_layout) {
    case SmartWop:
        return kSmartWopHeader;
    case EstlCam:
        return kEstlCamHeader;
    default:
        return kPlainHeader;
    }
}

int ToolCsvWriter::ColumnCount() const
{
    const std::string h = Header();
    // The header does not end in a semicolon, so there is one column more than separators: the
    // waterjet header has 8 and gives 9.
    return static_cast<int>(std::count(h.begin(), h.end(), ';')) + 1;
}

void ToolCsvWriter::Row(std::string& out, const ToolRecord& t) const
{
    // A new RowText for each row, so that the row starts without a separator.
    RowText r(out);
    if (m_machineKind == MachineKinds::PlasmaCutter) {
        r.Text(t.name).Int(t.type).Int(t.numT).Int(t.numP);
        // Kerf, Mat-H, Pierce H and Pierce D take dia1, dia2, len1 and len2 in this order, unlike
        // the plain row, where diameters and lengths alternate. The Current column further on
        // takes defaultS.
        r.Num(t.dia1, 2).Num(t.dia2, 2).Num(t.len1, 2).Num(t.len2, 2);
        r.Num(t.maxRpm, 0).Num(t.defaultS, 0).Num(t.defaultF, 0).Num(t.maxLife, 0).Num(t.useTime, 0).End();
        return;
    }
    if (m_machineKind == MachineKinds::WaterjetCutter) {
        r.Text(t.name).Int(t.type).Int(t.numT).Int(t.numP);
        // Here defaultS fills the sand column; diameters and lengths have no column in this
        // layout.
        r.Num(t.maxRpm, 0).Num(t.defaultS, 0).Num(t.defaultF, 0).Num(t.maxLife, 0).Num(t.useTime, 0).End();
        return;
    }
    if (m_layout == EstlCam) {
        // The values stand by position under the 39 headings of kEstlCamHeader, so adding or
        // dropping one shifts all that follow. Blanks and constants fill the columns that take
        // nothing from the record, and the place number is not written.
        r.Text(t.name).Put(" ").Int(t.type).Put(" ").Int(t.numT).Num(t.dia1, 3).Int(180).Int(0).Num(t.len1, 3);
        r.Int(0).Num(t.SW_ae, 3).Int(1).Num(t.SW_zf, 3).Num(t.SW_zw, 3).Num(t.SW_fm, 3).Num(t.SW_fz, 3);
        r.Num(t.maxRpm, 3).Put(" ").Put(" ").Put(" ").Put(" ").Put(" ");
        // Put("") still adds a separator: it keeps Rpm_D as an empty column, so that the 50 after
        // it falls under Stepover.
        r.Int(1).Num(t.SW_zf, 3).Put("").Int(50).Num(0.1, 3).Int(0).Int(50).Int(0).Int(1);
        r.Int(1).Int(1).Int(1).Int(1).Int(0).Int(0).Put(" ").Put(" ").End();
        return;
    }
    r.Text(t.name).Int(t.type).Int(t.numT).Int(t.numP);
    r.Num(t.dia1, 3).Num(t.len1, 3).Num(t.dia2, 3).Num(t.len2, 3);
    r.Num(t.maxRpm, 0).Num(t.defaultS, 0).Num(t.defaultF, 0).Num(t.maxLife, 0).Num(t.useTime, 0);
    // These seven values follow used Time in the order of the SmartWOP header, rounded to whole
    // numbers.
    if (m_layout == SmartWop) {
        r.Num(t.SW_ae, 0).Num(t.SW_zp, 0).Num(t.SW_zf, 0).Num(t.SW_fm, 0).Num(t.SW_fz, 0).Num(t.SW_zw, 0);
        r.Num(t.SW_ab, 0);
    }
    r.End();
}

std::string ToolCsvWriter::Write(const std::vector<ToolRecord>& tools, const std::tm& now,
                                 const std::string& appName) const
{
    std::string out;
    if (m_layout != EstlCam) {
        char time[32];
        char date[32];
        std::strftime(time, sizeof time, "%H:%M:%S", &now);
        std::strftime(date, sizeof date, "%Y-%m-%d", &now);
        out += FormatString(TextCatalog::Translate("Tool list %s\n").c_str(), appName.c_str());
        out += FormatString(TextCatalog::Translate("(created %s on %s)").c_str(), time, date);
        out += "\r\r";
    }
    // An empty table gives the title block, where the layout has one, and this message, but no
    // header.
    if (tools.empty())
        return out + TextCatalog::Translate("no tools found");
    const std::string header = Header();
    // The heads that other programs read must stay untranslated. Comparing a std::string with the
    // constants goes by content, so they are recognised although Header returned a copy.
    out += header == kSmartWopHeader || header == kEstlCamHeader ? header : TextCatalog::Translate(header);
    // 160 bytes a row is only an estimate to save reallocations; the string still grows if the
    // rows are longer.
    out.reserve(out.size() + tools.size() * 160);
    for (const ToolRecord& t : tools)
        Row(out, t);
    return out;
}

std::string ToolCsvWriter::WriteFile(const std::string& path, const std::string& text)
{
    // Written beside the path and renamed over it: a link there is replaced,
    // never written through, and a failed write leaves what was there.
    StagedFiles files;
    // Commit is reached only when Stage has succeeded. If either fails, LastFailure decides below
    // which message the operator gets.
    if (files.Stage(path, text) && files.Commit())
        return {};
    const std::string format = files.LastFailure() == StagedFiles::Failure::CannotCreate
                                   ? TextCatalog::Translate("Could not open file %s")
                                   : TextCatalog::Translate("Could not write file %s");
    return FormatString(format.c_str(), path.c_str());
}
