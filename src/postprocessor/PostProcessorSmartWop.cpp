/*
 * Turns layer names or texts such as Z12_5W3F4000 into machining parameters by reading the number
 * behind a letter key. PP_SmartWOP takes one layer at a time and hands it to the name grammar or
 * the text grammar; what concerns the layer goes into its parameters, what concerns the whole job
 * into m_settings. Tool definitions are checked against the machine's tool table and collected in
 * m_smartWopTools. AssignSmartWopTools joins layers to tools by number, so it has to run after the
 * layers are read. LoadSmartWopTool copies one tool's values into m_settings.
 */
#include "postprocessor/PostProcessor.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "parameters/ToolTable.h"
#include "postprocessor/NcNumber.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>

namespace {

constexpr int SmartWopDebug = LogImportFilter | LogDebug;
constexpr int SmartWopVerbose = LogImportFilter | LogVerbose;

// The underscore belongs to a number because ValueText reads it as the decimal point; a full stop
// would end the number.
bool IsValueChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Capitals only, so the grammars are given text that went through Upper first.
bool IsLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

double ValueText(std::string v)
{
    // 12_5 becomes 12.5.
    std::replace(v.begin(), v.end(), '_', '.');
    return Utils::TextToDouble(v);
}

std::string Upper(const std::string& s)
{
    std::string u = s;
    // std::toupper is undefined for negative values, which an umlaut gives where char is signed,
    // hence the cast to unsigned char.
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // Searching backwards from position 0 can match at the very beginning alone, so the rest of
    // the string is not scanned.
    return s.rfind(prefix, 0) == 0;
}

// A format may use fewer than three numbers, as printf ignores surplus arguments. Longer results
// are cut to 255 characters.
std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// A catalogue text with each "%s" replaced in turn: a translated text is never used as a printf format.
std::string FillIn(std::string text, std::initializer_list<std::string> values)
{
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        // Continues behind the inserted value, so that a "%s" inside a value is not filled in
        // itself.
        at += value.size();
    }
    return text;
}

} // namespace

// True means that the key was found, not that a usable number follows it, so callers check the
// range themselves. The first match counts: in Z12_5W3F4000FZ800 the key F gives 4000 and FZ gives
// 800.
bool PostProcessor::ReadSmartWopValue(const std::string& text, const std::string& key, double& out)
{
    // Callers go on using the value after a failed read and rely on it being 0 then.
    out = 0;
    std::size_t valueStart = std::string::npos;
    if (key.find('_') != std::string::npos) {
        // Keys with an underscore only stand at the start of a name.
        const std::size_t pos = text.find(key);
        if (pos != std::string::npos)
            valueStart = pos + key.size();
    } else {
        // A key is a whole run of letters, so "F" is not found inside "FZ".
        std::size_t i = 0;
        while (i < text.size() && valueStart == std::string::npos) {
            if (!IsLetter(text[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < text.size() && IsLetter(text[j]))
                ++j;
            if (text.compare(i, j - i, key) == 0)
                valueStart = j;
            i = j;
        }
    }
    if (valueStart == std::string::npos)
        return false;
    std::size_t end = valueStart;
    while (end < text.size() && IsValueChar(text[end]))
        ++end;
    out = ValueText(text.substr(valueStart, end - valueStart));
    return true;
}

// Stops at the first record with this number. Without a table or a match, record keeps its old
// content.
bool PostProcessor::FindMachineTool(int toolNumber, ToolRecord& record) const
{
    if (m_tools == nullptr)
        return false;
    ToolRecord r;
    for (bool ok = m_tools->GetFirst(r); ok; ok = m_tools->GetNext(r)) {
        if (r.numT == toolNumber) {
            record = r;
            return true;
        }
    }
    return false;
}

// The layer's depth and Z feed must be set before, since the drill depth and drill feed are copied
// from them.
void PostProcessor::SmartWopGlobalFill(tLayerParams& p) const
{
    const tSettings& s = m_settings;
    p.m_spindleSpeed = s.m_spindleSpeed;
    p.m_tool = 1;
    p.m_zSafe = s.m_zSafe;
    p.m_topOfMaterial = s.m_topOfMaterial;
    p.m_drillDepth = p.m_zDepth;
    // An absolute height: on material 19 thick the drill retracts to 21.
    p.m_drillRetract = s.m_topOfMaterial + 2;
    p.m_drillDwell = 0;
    p.m_drillPeck = s.m_drillInfeed;
    p.m_drillCycle = 83;
    p.m_drillFeed = p.m_zFeed;
    p.m_drillTool = 1;
}

// Cuts off the tool number: CLAMEX_9_5W3 with a prefix length of 7 leaves 9_5, so 9.5. Without a W
// the whole rest is read.
double PostProcessor::ClamexValue(const std::string& upper, std::size_t prefixLength) const
{
    std::string rest = upper.substr(prefixLength);
    rest = rest.substr(0, rest.find('W'));
    return ValueText(rest);
}

void PostProcessor::PP_SmartWOP(const DL_LayerData& layer, int colour, const std::string& text)
{
    PPclose();
    const int l = GetLayerIndex(layer.name);
    if (l < 0)
        return;
    LogMessage(SmartWopDebug, "Add/Update LAYER: %s No.:%d flags: %d", layer.name.c_str(), l, layer.flags);
    tLayerParams& p = m_layers[l].m_params;
    p.m_colour = colour;
    // The name mode wins when both modes are set. With neither, the layer gets tool 0 and the
    // general speed and feeds.
    if (m_smartWopMode) {
        SmartWopNameGrammar(l, Upper(layer.name), layer.name);
    } else if (m_smartWopMultiTool) {
        SmartWopTextGrammar(l, Upper(text));
    } else {
        p.m_tool = 0;
        p.m_spindleSpeed = m_settings.m_spindleSpeed;
        p.m_xyFeed = m_settings.m_xyFeed;
        p.m_zFeed = m_settings.m_zFeed;
    }
}

// The order of the prefix tests matters: W_FM, W_D and WERKSTK_ also begin with W and would be
// taken for tool definitions if that test came first.
void PostProcessor::SmartWopNameGrammar(int l, const std::string& name, const std::string& rawName)
{
    tLayerParams& p = m_layers[l].m_params;
    tSettings& s = m_settings;
    bool error = false;
    // The thickness, tool and feed layers may come in any order, so this is tested again at the
    // start of each layer until all three have been read.
    if (s.m_swThicknessSeen && s.m_swDrillValid && s.m_swFeedValid && !s.m_swGlobalApplied && !m_smartWopOption) {
        s.m_swGlobalApplied = true;
        // Until here the safe height counts from the top of the material, from now on it is
        // absolute: 40 on material 19 thick becomes 59. m_swGlobalApplied keeps this step from
        // running again.
        s.m_zSafe += s.m_topOfMaterial;
        SmartWopGlobalFill(p);
    }
    double v = 0;
    if (StartsWith(name, "W_FM")) {
        // W_FM and W_D describe one tool for the whole job, so Z layers after them need not name
        // their own.
        m_smartWopOption = false;
        p.m_enabled = false;
        if (!ReadSmartWopValue(name, "FM", v) || v < 0.1) {
            error = true;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: FmaxXY false %f", v);
        }
        // Stored even when out of range; the error then keeps this layer from raising
        // m_swFeedValid, which the global fill waits for.
        s.m_xyFeed = v;
        if (!ReadSmartWopValue(name, "FZ", v) || v < 0.1) {
            error = true;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: FmaxZ false %f", v);
        }
        s.m_zFeed = v;
        if (!ReadSmartWopValue(name, "S", v) || v < 1.0) {
            error = true;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: SpindelSpeed false %f", v);
        }
        s.m_spindleSpeed = v;
        // An unusable ramp angle is replaced by 30 and does not count as an error, unlike the
        // feeds and the speed.
        if (!ReadSmartWopValue(name, "ZW", v) || v < 0.1 || v > 90) {
            v = 30;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: RampAngle false %f", v);
        }
        s.m_rampAngle = v;
        if (!error)
            s.m_swFeedValid = true;
    } else if (StartsWith(name, "W_D")) {
        m_smartWopOption = false;
        p.m_enabled = false;
        if (!ReadSmartWopValue(name, "W_D", v) || v < 0.1 || v > 25) {
            error = true;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: Tool Diameter false %f", v);
        }
        s.m_toolDiameter = v;
        if (!ReadSmartWopValue(name, "ZP", v) || v < 0.1 || v > 25) {
            error = true;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: ApBohr false %f", v);
        }
        s.m_drillInfeed = v;
        // Without a usable ZF the passes take the drill infeed: W_D8ZP5AB30 gives 5 for both.
        if (!ReadSmartWopValue(name, "ZF", v) || v < 0.1 || v > 25) {
            v = s.m_drillInfeed;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: ApFraes false %f", v);
        }
        s.m_passInfeed = v;
        if (!ReadSmartWopValue(name, "AB", v) || v < 0.1) {
            v = 40;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: ZG0 false %f", v);
        }
        s.m_zSafe = v;
        if (!error)
            s.m_swDrillValid = true;
    } else if (StartsWith(name, "Z")) {
        ReadSmartWopValue(name, "Z", v);
        // A negative depth becomes 0.
        p.m_zDepth = std::max(v, 0.0);
        if (ReadSmartWopValue(name, "W", v)) {
            p.m_tool = static_cast<int>(std::trunc(v));
        } else if (m_smartWopOption) {
            error = true;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: Tool on Layer %i not defined.", l);
        }
        // A missing F leaves the feed at 0. With m_smartWopOption set that is accepted, as
        // AssignSmartWopTools later takes the feeds from the tool.
        const bool hasFeed = ReadSmartWopValue(name, "F", v);
        p.m_xyFeed = v;
        if (!hasFeed && !m_smartWopOption) {
            error = true;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: XYFeed false %f", v);
        }
        if (ReadSmartWopValue(name, "FZ", v)) {
            p.m_zFeed = v;
        } else {
            p.m_zFeed = p.m_xyFeed;
            LogMessage(SmartWopVerbose, "PP_SmartWOP: ZFeed false %f, XYFeed applied", p.m_zFeed);
        }
        p.m_enabled = !error;
        // Has to follow the reading of depth and feeds, from which the fill derives the drill
        // values. It also sets the tool to 1, whatever W said.
        if (s.m_swGlobalApplied && !m_smartWopOption)
            SmartWopGlobalFill(p);
    } else if (StartsWith(name, "WERKSTK_")) {
        s.m_topOfMaterial = ValueText(name.substr(8));
        // AssignSmartWopTools refuses to work until a thickness has been seen.
        s.m_swThicknessSeen = true;
        p.m_enabled = false;
    } else if (StartsWith(name, "CLAMEX_")) {
        p.m_clamexValue = ClamexValue(name, 7);
        p.m_clamex = true;
        // Fixed values, which stand unless AssignSmartWopTools replaces them with those of the
        // tool.
        p.m_spindleSpeed = 5000;
        p.m_xyFeed = 1000;
        if (m_smartWopOption) {
            if (ReadSmartWopValue(name, "W", v) && v > 0) {
                p.m_tool = static_cast<int>(std::trunc(v));
            } else {
                m_errorText += Translate("CLAMEX tool not defined.\n");
                p.m_enabled = false;
            }
        } else {
            p.m_tool = 2;
        }
    } else if (StartsWith(name, "W")) {
        SmartWopToolDefinition(name, true);
        // A definition layer carries data, not contours to cut.
        p.m_enabled = false;
    } else {
        LogMessage(SmartWopVerbose, "PP: Layer: %s unknown. Disabled.", rawName.c_str());
        p.m_enabled = false;
    }
}

void PostProcessor::SmartWopTextGrammar(int l, const std::string& text)
{
    tLayerParams& p = m_layers[l].m_params;
    double v = 0;
    if (StartsWith(text, "WERKSTK_")) {
        m_settings.m_topOfMaterial = ValueText(text.substr(8));
        m_settings.m_swThicknessSeen = true;
    } else if (StartsWith(text, "W")) {
        SmartWopToolDefinition(text, false);
    } else if (StartsWith(text, "Z")) {
        bool error = false;
        ReadSmartWopValue(text, "Z", v);
        p.m_zDepth = std::max(v, 0.0);
        if (ReadSmartWopValue(text, "W", v))
            p.m_tool = static_cast<int>(std::trunc(v));
        else
            error = true;
        // A missing F or FZ gives 0 without falling back on the other; for an enabled layer
        // AssignSmartWopTools sets both from the tool.
        ReadSmartWopValue(text, "F", v);
        p.m_xyFeed = v;
        ReadSmartWopValue(text, "FZ", v);
        p.m_zFeed = v;
        p.m_enabled = !error;
        // BOHR may stand anywhere in the text: Z20W5BOHR is a drill layer of depth 20 for tool 5.
        if (!error && text.find("BOHR") != std::string::npos)
            p.m_drillLayer = true;
    } else if (StartsWith(text, "CLAMEX_")) {
        p.m_clamexValue = ClamexValue(text, 7);
        p.m_clamex = true;
        p.m_spindleSpeed = 5000;
        p.m_xyFeed = 1000;
        if (ReadSmartWopValue(text, "W", v) && v > 0) {
            p.m_tool = static_cast<int>(std::trunc(v));
        } else {
            m_errorText += Translate("CLAMEX tool not defined.\n");
            p.m_enabled = false;
        }
    } else {
        LogMessage(SmartWopVerbose, "PP: Layer: %s unknown. Disabled.", p.m_name.c_str());
    }
}

void PostProcessor::SmartWopToolDefinition(const std::string& text, bool nameGrammar)
{
    SmartWopTool tool;
    double v = 0;
    ToolRecord machine;
    if (!ReadSmartWopValue(text, "W", v) || v <= 0) {
        if (nameGrammar)
            m_errorText += Translate("Tool definition layer in the DXF faulty!\n");
        tool.error = true;
    } else {
        tool.toolNumber = static_cast<int>(std::trunc(v));
        if (!FindMachineTool(tool.toolNumber, machine)) {
            // The text grammar stays silent here; the faulty tool is reported by
            // AssignSmartWopTools once an enabled layer uses it.
            if (nameGrammar)
                m_errorText += FillIn(Translate("Tool %s not present in the machine.\n"), {Format("%.0f", v)});
            tool.error = true;
        } else {
            // A key that is missing or below its limit takes the fallback, mostly the machine's
            // own value: W3D8FM6000 sets the feed FM to 6000 and leaves ZP to the tool table.
            auto read = [&](const char* key, double limit, double fallback) {
                double value = 0;
                if (!ReadSmartWopValue(text, key, value) || value < limit)
                    value = fallback;
                return value;
            };
            tool.AB = read("AB", 1.0, 20);
            tool.AE = read("AE", 0.1, machine.SW_ae);
            tool.ZP = read("ZP", 0.1, machine.SW_zp);
            tool.ZF = read("ZF", 0.1, machine.SW_zf);
            tool.FM = read("FM", 0.1, machine.SW_fm);
            tool.FZ = read("FZ", 0.1, machine.SW_fz);
            tool.S = read("S", 0.1, machine.maxRpm);
            tool.ZW = read("ZW", 0.1, machine.SW_zw);
            double d = 0;
            // The diameter is compared exactly, without a tolerance. A missing D leaves 0 and so
            // counts as a mismatch too.
            if (!ReadSmartWopValue(text, "D", d) || d != machine.dia1) {
                tool.error = true;
                // Both texts take number, expected and present diameter in this order. A
                // translation must keep it, as FillIn goes by position.
                const std::string message =
                    nameGrammar ? Translate("Tool %s: expected %s mm - present: %s mm\n")
                                : Translate("Tool %s: expected %s mm diameter\nin the changer: %s mm present.\n");
                m_errorText +=
                    FillIn(message, {std::to_string(tool.toolNumber), Format("%.3f", d), Format("%.3f", machine.dia1)});
            }
        }
    }
    LogMessage(SmartWopVerbose, "PP_SmartWOP: Tool %d added.", tool.toolNumber);
    // Faulty tools are kept as well, so that a layer using one is told of the error instead of a
    // tool not found.
    m_smartWopTools.push_back(tool);
}

// Stops at the first layer that fails, with the layers before it already changed. Messages are
// appended to errorText.
bool PostProcessor::AssignSmartWopTools(std::string& errorText)
{
    if (!m_smartWopMultiTool && !m_smartWopOption)
        return true;
    const tSettings& s = m_settings;
    if (!s.m_swThicknessSeen) {
        errorText += Translate("Workpiece thickness missing: no layer \"WERKSTK_\" in the drawing.\n");
        return false;
    }
    for (tLayer& layer : m_layers) {
        tLayerParams& p = layer.m_params;
        if (!p.m_enabled)
            continue;
        p.m_topOfMaterial = s.m_topOfMaterial;
        p.m_drillRetract = s.m_topOfMaterial + 2;
        p.m_drillDwell = 0;
        p.m_drillCycle = 83;
        bool found = false;
        // There is no break on a match: if a number is defined twice, the later values stay, and a
        // faulty definition among them fails the assignment.
        for (const SmartWopTool& t : m_smartWopTools) {
            if (t.toolNumber != p.m_tool)
                continue;
            if (t.error) {
                errorText += FillIn(Translate("Tool: %s error in the assignment."), {std::to_string(t.toolNumber)});
                LogMessage(SmartWopVerbose, "PP-Finish: Tool: %d Error during assignment.", t.toolNumber);
                return false;
            }
            p.m_spindleSpeed = t.S;
            p.m_zSafe = s.m_topOfMaterial + 20;
            p.m_drillDepth = p.m_zDepth;
            p.m_drillPeck = t.ZP;
            p.m_drillFeed = t.FZ;
            // The tool's feeds replace those read from the layer, while the depth remains the
            // layer's own.
            p.m_xyFeed = t.FM;
            p.m_zFeed = t.FZ;
            found = true;
        }
        if (!found) {
            errorText += FillIn(Translate("Tool: %s not found in the machine."), {std::to_string(p.m_tool)});
            return false;
        }
    }
    return true;
}

// Returns false and leaves the settings as they were when no definition has this number.
bool PostProcessor::LoadSmartWopTool(int toolNumber)
{
    for (const SmartWopTool& t : m_smartWopTools) {
        if (t.toolNumber != toolNumber)
            continue;
        tSettings& s = m_settings;
        s.m_spindleSpeed = t.S;
        s.m_toolDiameter = t.diameter;
        s.m_drillInfeed = t.ZP;
        s.m_passInfeed = t.ZF;
        s.m_xyFeed = t.FM;
        s.m_zFeed = t.FZ;
        s.m_rampAngle = t.ZW;
        // Computed afresh from the material top, so loading tools repeatedly does not add up: AB
        // 20 on material 19 thick gives 39 each time.
        s.m_zSafe = s.m_topOfMaterial + t.AB;
        s.m_toolChangeHeight = s.m_zSafe;
        return true;
    }
    return false;
}
