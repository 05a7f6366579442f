/*
 * Reads a DXF drawing, hands its entities to the post processor and writes the resulting program
 * without asking for values. CheckFile must come first, because it finds the mode from the marker
 * lines and Import refuses to run without one. ReadDxf passes that mode on and lets the DXF reader
 * call the add and end methods, which forward each entity with its layer or colour where needed.
 * Import then assigns tools, fixes the output settings and writes the program, stopping at the
 * first step that fails.
 */
#include "import/SmartWOP_Parser.h"

#include "foundation/GuardedFolders.h"
#include "foundation/LogMessage.h"
#include "import/DxfTextCheck.h"
#include "import/ImportNotifier.h"
#include "interpreter/TextCatalog.h"

#include <dxflib/dl_dxf.h>

#include <fstream>
#include <sstream>

namespace {

constexpr int ImportDebug = LogImportFilter | LogDebug;

} // namespace

// The notifier is held by reference and must outlive the parser.
SmartWOP_Parser::SmartWOP_Parser(const std::string& path, ImportNotifier& notifier, const ToolTable* tools)
    : m_postProcessor(tools), m_notifier(notifier), m_path(path)
{
    m_postProcessor.BindTranslator([](const std::string& english) { return TextCatalog::Translate(english); });
}

SmartWOP_Parser::~SmartWOP_Parser() = default;

// More than a query: both mode flags are cleared at each call, even when the marker is found. A
// caller that sets a mode must do so after its last call. The marker has to stand within one line.
bool SmartWOP_Parser::FileContains(const std::string& path, const std::string& marker)
{
    m_smartWopMode = m_multiTool = false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
        if (line.find(marker) != std::string::npos)
            return true;
    return false;
}

// The longer marker contains the shorter one, so the first search finds both kinds of drawing and
// the second tells them apart. The flags are set only after both searches, as each search clears
// them.
int SmartWOP_Parser::CheckFile()
{
    if (!FileContains(m_path, "SMARTWOP"))
        return 0;
    if (FileContains(m_path, "DODIZOR-SMARTWOP"))
        m_multiTool = true;
    else
        m_smartWopMode = true;
    return 100;
}

bool SmartWOP_Parser::ReadDxf(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error += TextCatalog::Translate("Error opening the DXF file.");
        return false;
    }
    return ReadDxf(in, error);
}

// The mode has to reach the post processor before the reader starts, since entities arrive there
// during the read. Error text is appended to what the caller passed in.
bool SmartWOP_Parser::ReadDxf(std::istream& in, std::string& error)
{
    if (m_smartWopMode)
        m_postProcessor.SetSmartWopMode(true);
    else if (m_multiTool)
        m_postProcessor.SetSmartWopMultiToolMode(true);
    std::stringstream buffer;
    // The whole drawing is taken into memory so that the text check sees all of it before the
    // reader gets any.
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    bool ok = false;
    if (DxfTextCheck::Readable(text)) {
        std::istringstream stream(text);
        try {
            DL_Dxf reader;
            // The reader calls this object's add and end methods from inside in(), so an exception
            // thrown in one of them also ends as a failed read.
            ok = reader.in(stream, this);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        error += TextCatalog::Translate("Error opening the DXF file.");
        return false;
    }
    // A polyline still open at the end of the drawing is taken as it stands.
    m_postProcessor.CloseOpenPolyline();
    LogMessage(ImportDebug, "DXF: Import finished");
    return true;
}

bool SmartWOP_Parser::Import(void* /*parent*/)
{
    std::string error;
    if (!m_smartWopMode && !m_multiTool)
        return false;
    m_postProcessor.m_errorText.clear();
    if (!ReadDxf(m_path, error)) {
        m_notifier.Message(error);
        return false;
    }
    // Messages gathered while reading are shown but do not stop the import; only an empty result
    // does.
    if (!m_postProcessor.m_errorText.empty())
        m_notifier.Message(m_postProcessor.m_errorText);
    if (m_postProcessor.IsEmpty()) {
        m_notifier.Message(TextCatalog::Translate("Error creating the G-code."));
        return false;
    }
    if (!m_postProcessor.AssignSmartWopTools(error)) {
        // A drawing without a thickness fails without a text of its own.
        if (error.empty())
            error = TextCatalog::Translate("The drawing gives no workpiece thickness (WERKSTK_ layer or text).");
        m_notifier.Message(error);
        return false;
    }
    PostProcessor::tSettings& s = m_postProcessor.m_settings;
    // These settings are set here for every import because there is no dialog in which to choose
    // them.
    s.m_offsetMode = PostProcessor::OFFSET_AS_FILE;
    s.m_lineNumbers = true;
    s.m_constVelocity = true;
    s.m_laserMode = false;
    // This import asks for no other place: a program beside a drawing kept
    // in the macro or parameter folder is refused.
    const std::string program = m_postProcessor.ProgramPath(m_path);
    if (GuardedFolderOf(program) != GuardedFolder::None) {
        m_notifier.Message(TextCatalog::Fill(
            TextCatalog::Translate("The program %s could not be written: %s"),
            {program, TextCatalog::Fill(TextCatalog::Translate("it lies in %s"), {GuardedPlaceOf(program)})}));
        return false;
    }
    // A refusal ends the import without a further message from here.
    if (!MayReplace(program))
        return false;
    const WriteOutcome outcome = WriteProgram(m_postProcessor, m_path, false, m_path, error);
    // Only Failed goes on to the message below. Any other outcome returns at once, and only
    // Written counts as success.
    if (outcome != WriteOutcome::Failed)
        return outcome == WriteOutcome::Written;
    m_notifier.Message(
        TextCatalog::Fill(TextCatalog::Translate("The program %s could not be written: %s"), {program, error}));
    return false;
}

// The reader sets the attributes for each entity before its callback, so this is valid only for
// the entity being handled.
std::string SmartWOP_Parser::Layer()
{
    return getAttributes().getLayer();
}

void SmartWOP_Parser::addLayer(const DL_LayerData& data)
{
    m_postProcessor.PP_SmartWOP(data, getAttributes().getColor(), std::string());
}

void SmartWOP_Parser::addBlock(const DL_BlockData& data)
{
    m_postProcessor.GCaddBlock(data.name);
}

void SmartWOP_Parser::endBlock()
{
    m_postProcessor.GCendBlock();
}

void SmartWOP_Parser::addPoint(const DL_PointData& data)
{
    m_postProcessor.GCaddPoint(data, Layer(), getAttributes().getColor());
}

void SmartWOP_Parser::addLine(const DL_LineData& data)
{
    // Auxiliary lines of the drawing are not cut.
    if (Layer() == "AXES") {
        LogMessage(ImportDebug, "Hilfslinie (%.3f, %.3f) (%.3f, %.3f) ignoriert", data.x1, data.y1, data.x2, data.y2);
        return;
    }
    m_postProcessor.GCaddLine(data, Layer());
}

void SmartWOP_Parser::addArc(const DL_ArcData& data)
{
    m_postProcessor.GCaddArc(data, Layer(), false);
}

void SmartWOP_Parser::addCircle(const DL_CircleData& data)
{
    m_postProcessor.GCaddCircle(data, Layer());
}

void SmartWOP_Parser::addPolyline(const DL_PolylineData& data)
{
    // Bit 1 of the DXF flags marks a closed polyline and the other bits do not matter: 1 and 129
    // are closed, 0 and 128 are open.
    m_postProcessor.GCaddPolyline(data, Layer(), (data.flags & 1) != 0, getAttributes().getColor());
}

void SmartWOP_Parser::addVertex(const DL_VertexData& data)
{
    // A vertex is passed on without a layer; it belongs to the polyline begun before it.
    m_postProcessor.GCaddVertex(data);
}

void SmartWOP_Parser::addText(const DL_TextData& data)
{
    m_postProcessor.GCaddText(data, Layer());
}

void SmartWOP_Parser::endSequence()
{
    m_postProcessor.GCendSequence();
}
