/*
 * Reads a DXF drawing through the callbacks of dxflib, hands its geometry to the post processor
 * and writes the program from it. CheckFile comes first: it reads the drawing and sets m_parsed,
 * without which Import returns at once. While reading, supported shapes go through Take, which
 * stores them in the open block or passes them to Emit; Emit maps them to their place and expands
 * INSERTs by calling itself. Polylines are held until their vertices have arrived. Tick and Emit
 * end a reading early by throwing through dxflib, and ReadDxf sorts out the reason.
 */
#include "import/DXF_Parser.h"

#include "foundation/LogMessage.h"
#include "import/DXF_Settings.h"
#include "import/DxfImportUi.h"
#include "import/DxfLayerAssignment.h"
#include "import/DxfTextCheck.h"
#include "import/ProgramBudget.h"
#include "interpreter/TextCatalog.h"
#include "parameters/ParaFile.h"

#include <dxflib/dl_dxf.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int ImportVerbose = LogImportFilter | LogVerbose;
constexpr int ImportDebug = LogImportFilter | LogDebug;
// Deeper nesting than this is taken as a block that refers to itself.
constexpr int MaxBlockDepth = 16;
// Columns times rows of a single INSERT; a larger array is left out and counted as skipped.
constexpr int MaxArrayCells = 1000000;
// The fewest bytes an element takes in the program: a move of one axis,
// " X0.0000" and its line end.
constexpr std::uint64_t MinProgramBytesPerElement = 8;

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    // The test comes before the sum, as unsigned numbers would wrap to a small count that passes
    // the limit.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b)
{
    // b is tested for 0 first because it is the divisor of the overflow test.
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

} // namespace

DXF_Parser::DXF_Parser(const std::string& path, DxfImportContext context) : m_context(std::move(context)), m_path(path)
{
    // The program's comments are in the operator's language.
    m_postProcessor.BindTranslator([](const std::string& source) { return TextCatalog::Translate(source); });
}

DXF_Parser::~DXF_Parser() = default;

// 100 accepts the drawing and 0 turns it down. With 0, GetError-style text is left in m_error only
// if the file looked like a DXF.
int DXF_Parser::CheckFile()
{
    m_parsed = false;
    if (!ReadDxf(m_path)) {
        // Files of other kinds go on to the next importer without a word.
        if (!m_looksLikeDxf)
            m_error.clear();
        return 0;
    }
    if (!m_postProcessor.HasGeometry()) {
        m_error = TextCatalog::Translate("Nothing to cut in this drawing.");
        const std::string skipped = SkippedText();
        if (!skipped.empty())
            m_error += "\n" + TextCatalog::Fill(TextCatalog::Translate("Left out: %s"), {skipped});
        return 0;
    }
    m_parsed = true;
    return 100;
}

bool DXF_Parser::ReadDxf(const std::string& path)
{
    m_error.clear();
    // The file ending alone is enough here, so that a damaged .dxf is reported and not silently
    // passed on.
    m_looksLikeDxf = path.size() >= 4 &&
                     (path.compare(path.size() - 4, 4, ".dxf") == 0 || path.compare(path.size() - 4, 4, ".DXF") == 0);
    // The path's bytes go to the file system unchanged (UTF-8 names work).
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_error = TextCatalog::Fill(TextCatalog::Translate("The drawing %s cannot be opened."), {path});
        return false;
    }
    return ReadDxf(in);
}

namespace {

// How much of a drawing's head and tail is enough to check it.
constexpr std::size_t CheckBlock = 1 << 16;

std::string ReadAt(std::istream& in, std::streamoff at, std::size_t size)
{
    std::string text(size, '\0');
    in.seekg(at);
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Cut to the bytes really read; the caller recognises a short read by the size.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Whether the tail holds the drawing's whole last line, so that it decides
// alone whether the drawing ends with EOF.
bool TailDecides(const std::string& tail)
{
    // Blanks, line ends and the old end-of-file character 0x1a are passed over. In "0\r\nEOF\r\n"
    // end is at the F and a line break stands before it, so the line is whole; a tail of nothing
    // but blanks decides nothing.
    const std::size_t end = tail.find_last_not_of(" \t\r\n\x1a");
    return end != std::string::npos && tail.find_last_of("\r\n", end) != std::string::npos;
}

} // namespace

bool DXF_Parser::ReadDxf(std::istream& in)
{
    m_error.clear();
    // A large drawing that can be sought in is checked at its head and tail
    // and then read in blocks; any other is held once.
    std::size_t size = 0;
    bool large = false;
    std::string head, tail;
    const auto begin = in.tellg();
    if (begin >= 0 && in.seekg(0, std::ios::end)) {
        const auto end = in.tellg();
        // Above two blocks, 131072 bytes, head and tail cannot overlap.
        if (end >= begin && static_cast<std::size_t>(end - begin) > 2 * CheckBlock) {
            size = static_cast<std::size_t>(end - begin);
            tail = ReadAt(in, end - static_cast<std::streamoff>(CheckBlock), CheckBlock);
            head = ReadAt(in, begin, CheckBlock);
            // If the tail does not hold the whole last line or a read came up short, the drawing
            // is held whole instead.
            large = tail.size() == CheckBlock && head.size() == CheckBlock && TailDecides(tail);
        }
        // The reads may have left the stream in a failed state, in which seekg would not move it.
        in.clear();
        in.seekg(begin);
    } else {
        in.clear();
    }
    std::string whole;
    if (!large) {
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        size = whole.size();
    }
    const std::string& first = large ? head : whole;
    const std::string& last = large ? tail : whole;
    // Joined with the old value, since the file ending may have settled it already.
    m_looksLikeDxf = m_looksLikeDxf || DxfTextCheck::LooksLikeDxf(first);
    if (size == 0) {
        m_error = TextCatalog::Translate("The drawing is empty.");
        return false;
    }
    if (DxfTextCheck::LooksBinary(first)) {
        m_error = TextCatalog::Translate("Binary DXF drawings are not read; save the drawing as text DXF.");
        return false;
    }
    if (!DxfTextCheck::EndsWithEof(last)) {
        m_error = TextCatalog::Translate("The drawing is cut short: it does not end with EOF.");
        return false;
    }
    // For a small drawing first and last refer to whole, which is moved away here: neither may be
    // read below this line.
    std::istringstream held(std::move(whole));
    DxfTextCheck::Stream prepared(large ? *in.rdbuf() : *held.rdbuf());
    std::istream stream(&prepared);
    // Lets ReadPercent follow the reading. It points at a local object, so it is set back to null
    // as soon as the reading ends, however it ends.
    m_reading = &prepared;
    m_readingSize = size;
    // Blocks that insert blocks may name far more than the drawing holds:
    // no more is placed than the program the write takes can hold.
    m_emitted = 0;
    // If the program may take 8000000 bytes, at 8 bytes for each element at most 1000000 elements
    // fit.
    m_emitLimit = ProgramBudget::LimitFor(size) / MinProgramBytesPerElement;
    m_placedCounts.clear();
    m_refusal.clear();
    bool ok = false;
    m_cancelled = false;
    // A throw is the way to stop dxflib from inside a callback. m_cancelled or m_refusal is set
    // before it, and the checks below tell the cases apart by them and not by the exception.
    try {
        DL_Dxf reader;
        ok = reader.in(stream, this);
    } catch (const std::exception& e) {
        LogMessage(ImportVerbose, "DXF: read failed: %s", e.what());
        ok = false;
    } catch (...) {
        ok = false;
    }
    m_reading = nullptr;
    if (prepared.Shortened() > 0)
        m_skipped["text shortened to fit a line"] += prepared.Shortened();
    m_placedCounts.clear();
    // A cancel goes before a refusal or a stream error and leaves m_error empty.
    if (!m_refusal.empty() && !m_cancelled) {
        m_error = m_refusal;
        m_pendingPolyline.reset();
        m_openPolyline = nullptr;
        m_postProcessor.PPClear();
        return false;
    }
    if (!prepared.Error().empty() && !m_cancelled) {
        // Nothing of a refused drawing is kept.
        m_error = prepared.Error();
        m_pendingPolyline.reset();
        m_openPolyline = nullptr;
        m_postProcessor.PPClear();
        return false;
    }
    if (m_cancelled) {
        // Nothing of a cancelled drawing is kept.
        m_pendingPolyline.reset();
        m_openPolyline = nullptr;
        m_postProcessor.PPClear();
        return false;
    }
    // A polyline that comes last is still waiting, as no later entity has pushed it out. This is
    // outside the try block, but Emit refuses only INSERTs.
    FlushPolyline();
    if (!ok) {
        m_error = TextCatalog::Translate("The drawing cannot be read.");
        return false;
    }
    m_postProcessor.CloseOpenPolyline();
    // The join index of a large drawing is as large as its geometry; it is
    // made again should a later step join contours.
    m_postProcessor.InvalidateChainIndex();
    for (const auto& [kind, count] : m_skipped)
        LogMessage(ImportVerbose, "DXF: %d %s left out", count, kind.c_str());
    LogMessage(ImportDebug, "DXF: Import finished");
    return true;
}

std::string DXF_Parser::SkippedText() const
{
    // Gives text such as "INSERT: 2, paper space: 5", or an empty one when nothing was left out.
    std::string text;
    for (const auto& [kind, count] : m_skipped)
        text += (text.empty() ? "" : ", ") + kind + ": " + std::to_string(count);
    return text;
}

void DXF_Parser::Tick()
{
    ++m_entities;
    // The mask lets the progress callback run at every 1024th entity only. Without a callback the
    // reading cannot be cancelled.
    if ((m_entities & 1023) == 0 && m_context.progress && !m_context.progress(m_entities, ReadPercent())) {
        // Has to be set before the throw, or ReadDxf would report an unreadable drawing.
        m_cancelled = true;
        throw std::runtime_error("reading cancelled");
    }
}

int DXF_Parser::ReadPercent() const
{
    if (m_reading == nullptr || m_readingSize == 0)
        return 0;
    // Multiplied before dividing: 50 of 200 bytes give 25, while 50 / 200 would be 0 in whole
    // numbers. The cap keeps the result a percentage.
    return static_cast<int>(std::min<std::size_t>(100, m_reading->Consumed() * 100 / m_readingSize));
}

void DXF_Parser::Skip(const std::string& kind)
{
    // An entity that is left out still counts as progress, and it ends a polyline that is waiting.
    Tick();
    FlushPolyline();
    if (!m_paperBlock && !attributes.isInPaperSpace())
        ++m_skipped[kind];
}

// Asking also counts: each true answer adds one to "paper space", so ask once per entity.
bool DXF_Parser::InPaperSpace()
{
    if (!m_paperBlock && !attributes.isInPaperSpace())
        return false;
    ++m_skipped["paper space"];
    return true;
}

DxfPlacement DXF_Parser::ObjectPlacement()
{
    // An extrusion with negative Z means the object's plane is seen from behind, where its X axis
    // runs the other way; (0, 0, -1) therefore mirrors X.
    const DL_Extrusion* ex = getExtrusion();
    if (ex != nullptr && ex->getDirection() != nullptr && ex->getDirection()[2] < 0)
        return DxfPlacement::MirrorX();
    return {};
}

void DXF_Parser::addLayer(const DL_LayerData& data)
{
    FlushPolyline();
    m_postProcessor.PP_SmartWOP(data, attributes.getColor(), "");
    // A raw-material layer ("1_Rohmaterial") is cut with the tangential knife.
    const auto pos = data.name.find("Rohmaterial");
    // Something must stand before the word: "1_Rohmaterial" has it at 2 and switches the mode on,
    // a plain "Rohmaterial" at 0 does not.
    if (pos != std::string::npos && pos > 0)
        m_postProcessor.SetTangentialMode(true);
}

void DXF_Parser::addBlock(const DL_BlockData& data)
{
    FlushPolyline();
    std::string upper = data.name;
    // Upper case makes "*Paper_Space" match as well, and the prefix test takes numbered ones such
    // as "*PAPER_SPACE0".
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m_paperBlock = upper.rfind("*PAPER_SPACE", 0) == 0;
    // The counts of the blocks may change with this one.
    m_placedCounts.clear();
    Block& b = m_blocks[data.name];
    // A block name defined twice starts afresh; otherwise the entities of both definitions would
    // pile up.
    b = Block();
    b.bx = data.bpx;
    b.by = data.bpy;
    m_currentBlock = &b;
    LogMessage(ImportDebug, "DXF: block %s", data.name.c_str());
}

void DXF_Parser::endBlock()
{
    // Lets go of the block's last polyline, so that later vertices cannot be added to it.
    FlushPolyline();
    m_currentBlock = nullptr;
    m_paperBlock = false;
}

void DXF_Parser::Take(Shape shape)
{
    Tick();
    // The waiting polyline goes out before the new shape, which keeps the order of the drawing.
    FlushPolyline();
    if (InPaperSpace())
        return;
    Entity e{std::move(shape), attributes.getLayer(), attributes.getLinetype(), attributes.getColor(), false};
    const bool isPolyline = std::holds_alternative<Polyline>(e.shape);
    if (m_currentBlock != nullptr) {
        m_currentBlock->entities.push_back(std::move(e));
        // A pointer into entities could go stale at the next push_back, but that comes only after
        // the FlushPolyline above has cleared it.
        if (isPolyline)
            m_openPolyline = &m_currentBlock->entities.back();
        return;
    }
    if (isPolyline) {
        // Its vertices arrive in later callbacks; sent to Emit now, it would have none and be
        // dropped.
        m_pendingPolyline = std::make_unique<Entity>(std::move(e));
        m_openPolyline = m_pendingPolyline.get();
        return;
    }
    Emit(e, {}, 0);
}

void DXF_Parser::FlushPolyline()
{
    m_openPolyline = nullptr;
    if (!m_pendingPolyline)
        return;
    // Taken out of the member first, so that nothing is left waiting should Emit throw.
    const std::unique_ptr<Entity> e = std::move(m_pendingPolyline);
    Emit(*e, {}, 0);
}

void DXF_Parser::addPoint(const DL_PointData& data)
{
    // DXF gives points and lines in world coordinates, so unlike arcs and circles they are not
    // mirrored by their extrusion.
    Take(data);
}

void DXF_Parser::addLine(const DL_LineData& data)
{
    Take(data);
}

void DXF_Parser::addArc(const DL_ArcData& data)
{
    DL_ArcData arc = data;
    // Mirrored now, while the extrusion read is still the one of this entity; the stored arc needs
    // no further knowledge of it.
    const DxfPlacement ocs = ObjectPlacement();
    if (!ocs.IsIdentity())
        ocs.Map(data, arc);
    Take(arc);
}

void DXF_Parser::addCircle(const DL_CircleData& data)
{
    DL_CircleData circle = data;
    const DxfPlacement ocs = ObjectPlacement();
    if (!ocs.IsIdentity())
        ocs.Map(data, circle);
    Take(circle);
}

void DXF_Parser::addPolyline(const DL_PolylineData& data)
{
    Polyline p;
    p.data = data;
    // Leaves m_openPolyline null for a polyline in paper space, and addVertex then drops its
    // vertices.
    Take(p);
    // Vertices follow in object coordinates of this polyline.
    if (m_openPolyline != nullptr)
        m_openPolyline->mirrorVertices = !ObjectPlacement().IsIdentity();
}

void DXF_Parser::addVertex(const DL_VertexData& data)
{
    if (m_openPolyline == nullptr)
        return;
    DL_VertexData v = data;
    if (m_openPolyline->mirrorVertices)
        v = DxfPlacement::MirrorX().Map(data);
    std::get<Polyline>(m_openPolyline->shape).vertices.push_back(v);
}

void DXF_Parser::endSequence()
{
    FlushPolyline();
}

void DXF_Parser::addInsert(const DL_InsertData& data)
{
    Take(data);
}

// Counts what Emit would visit for an entity, without placing anything. A block of two lines
// inserted in 3 columns and 2 rows counts 1 + 2 * 6 = 13.
std::uint64_t DXF_Parser::Placed(const Entity& e, int depth)
{
    // Each entity Emit visits counts, an INSERT it leaves out as well: a
    // fan of blocks past the depth limit places nothing and takes as long.
    if (const auto* polyline = std::get_if<Polyline>(&e.shape))
        return 1 + polyline->vertices.size();
    const auto* s = std::get_if<DL_InsertData>(&e.shape);
    if (s == nullptr)
        return 1;
    const auto it = m_blocks.find(s->name);
    // Widened before multiplying, so that large column and row counts do not overflow an int;
    // counts below 1 are taken as 1.
    const long long cells = static_cast<long long>(std::max(1, s->cols)) * std::max(1, s->rows);
    // These are the conditions under which Emit leaves an INSERT out. Both places must change
    // together, or the count no longer fits what is placed.
    if (it == m_blocks.end() || depth >= MaxBlockDepth || cells > MaxArrayCells)
        return 1;
    // The depth belongs to the key because the same block places less near the depth limit, where
    // its inner INSERTs are left out. Remembering the sum means a block is walked once per depth
    // and not once per INSERT, which keeps deeply branching blocks quick to count.
    const auto key = std::make_pair(&it->second, depth + 1);
    auto known = m_placedCounts.find(key);
    if (known == m_placedCounts.end()) {
        std::uint64_t each = 0;
        for (const Entity& inner : it->second.entities)
            each = SaturatingAdd(each, Placed(inner, depth + 1));
        known = m_placedCounts.emplace(key, each).first;
    }
    return SaturatingAdd(1, SaturatingMul(known->second, static_cast<std::uint64_t>(cells)));
}

void DXF_Parser::Emit(const Entity& e, const DxfPlacement& place, int depth)
{
    // Inside a block the placing is counted and can be aborted like the reading.
    if (depth > 0)
        Tick();
    if (depth == 0) {
        // All levels of an INSERT are counted before any of it is placed;
        // it is read from the drawing, so that the reading stops on a refusal.
        const std::uint64_t placed = Placed(e, 0);
        // The inner min stops the subtraction from wrapping. Other shapes are not refused here, so
        // m_emitted can pass the limit: with a limit of 100 and 130 emitted, 0 is left and the
        // next INSERT is refused.
        if (std::holds_alternative<DL_InsertData>(e.shape) && placed > m_emitLimit - std::min(m_emitted, m_emitLimit)) {
            m_refusal = TextCatalog::Fill(
                TextCatalog::Translate("The blocks of this drawing place more than %s entities: its program would be "
                                       "larger than %s, the most a drawing of %s may give."),
                {std::to_string(m_emitLimit), ProgramBudget::SizeText(ProgramBudget::LimitFor(m_readingSize)),
                 ProgramBudget::SizeText(m_readingSize)});
            LogMessage(ImportVerbose, "DXF: refused: %s", m_refusal.c_str());
            throw std::runtime_error("too many elements placed");
        }
        // The count covers all inner levels, so the calls with a depth above 0 add nothing.
        m_emitted = SaturatingAdd(m_emitted, placed);
    }
    PostProcessor& pp = m_postProcessor;
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, DL_PointData>) {
                pp.GCaddPoint(place.Map(s), e.layer, e.colour);
            } else if constexpr (std::is_same_v<T, DL_LineData>) {
                // Lines of this type are construction lines: they are logged and left out, without
                // an entry in m_skipped.
                if (e.linetype == "AXES") {
                    const DL_LineData l = place.Map(s);
                    LogMessage(ImportDebug, "Hilfslinie (%.3f, %.3f) (%.3f, %.3f) ignoriert", l.x1, l.y1, l.x2, l.y2);
                    return;
                }
                pp.GCaddLine(place.Map(s), e.layer);
            } else if constexpr (std::is_same_v<T, DL_ArcData>) {
                DL_ArcData arc = s;
                // False means that the arc cannot be kept as an arc in this placement; it is
                // counted and not drawn.
                if (!place.Map(s, arc)) {
                    ++m_skipped["distorted arc"];
                    return;
                }
                pp.GCaddArc(arc, e.layer, false);
            } else if constexpr (std::is_same_v<T, DL_CircleData>) {
                DL_CircleData circle = s;
                if (!place.Map(s, circle)) {
                    ++m_skipped["distorted arc"];
                    return;
                }
                pp.GCaddCircle(circle, e.layer);
            } else if constexpr (std::is_same_v<T, Polyline>) {
                if (s.vertices.empty())
                    return;
                // A bulge makes a segment an arc. Where circles are not kept, one such segment
                // drops the whole polyline, while one with straight segments only still goes
                // through.
                if (!place.KeepsCircles())
                    for (const auto& v : s.vertices)
                        if (v.bulge != 0) {
                            ++m_skipped["distorted arc"];
                            return;
                        }
                // Bit 1 of the DXF polyline flags marks a closed polyline.
                pp.GCaddPolyline(s.data, e.layer, (s.data.flags & 1) != 0, e.colour);
                for (const auto& v : s.vertices)
                    pp.GCaddVertex(place.Map(v));
                pp.GCendSequence();
            } else if constexpr (std::is_same_v<T, DL_InsertData>) {
                const auto it = m_blocks.find(s.name);
                // An INSERT may name a block that was never defined; the depth test ends blocks
                // that insert themselves.
                if (it == m_blocks.end() || depth >= MaxBlockDepth) {
                    ++m_skipped["INSERT"];
                    return;
                }
                const int cols = std::max(1, s.cols), rows = std::max(1, s.rows);
                if (static_cast<long long>(cols) * rows > MaxArrayCells) {
                    ++m_skipped["INSERT"];
                    return;
                }
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c) {
                        // The order matters: the block is first placed by its own INSERT and cell,
                        // then the result by the placement around it.
                        const DxfPlacement cell =
                            DxfPlacement::ForInsert(s, it->second.bx, it->second.by, c, r).Then(place);
                        for (const Entity& inner : it->second.entities)
                            Emit(inner, cell, depth + 1);
                    }
            }
        },
        e.shape);
}

bool DXF_Parser::Import(void* parent)
{
    // Needs a CheckFile that returned 100, and a user interface to ask.
    if (!m_parsed || m_context.ui == nullptr)
        return false;
    DxfImportUi& ui = *m_context.ui;
    DxfImportUi::SetupInfo info;
    info.fileName = m_path;
    info.layerCount = static_cast<int>(m_postProcessor.m_layers.size());
    info.skipped = SkippedText();
    info.setupAllowed = m_context.setupAllowed ? m_context.setupAllowed() : false;
    const DxfImportUi::SetupAnswer setup = ui.RunSetup(parent, info);
    if (!setup.ok)
        return false;

    DXF_Settings settings(m_context.secondsNow);
    if (m_context.guiSettings != nullptr)
        settings.Load(*m_context.guiSettings);
    else
        settings.SetDefaults();
    // Applied before the dialog opens, so that the dialog starts from the stored layer values.
    std::vector<std::string> unassigned = DxfLayerAssignment(settings, m_postProcessor).ApplySettings();

    if (setup.setupRequested) {
        bool save = false;
        if (!ui.RunImportDialog(parent, *this, settings, save)) {
            // After this cancel CheckFile has to run again before another Import; a cancel in the
            // setup above keeps the drawing ready.
            m_parsed = false;
            return false;
        }
        if (save && m_context.guiSettings != nullptr)
            settings.Save(*m_context.guiSettings);
        // Applied again for what was changed in the dialog; the earlier list of unassigned layers
        // is replaced.
        unassigned = DxfLayerAssignment(settings, m_postProcessor).ApplySettings();
    }
    if (!unassigned.empty()) {
        std::string names;
        for (const auto& n : unassigned)
            names += "\n" + n;
        ui.ShowMessage(parent, TextCatalog::Translate("These layers have no stored values and are not cut:") + names,
                       false);
    }

    // CheckFile asked this too, but the layer settings applied since then may have switched off
    // all layers with geometry.
    if (!m_postProcessor.HasGeometry()) {
        ui.ShowMessage(
            parent,
            TextCatalog::Translate("Nothing to cut in this drawing: no layer that holds geometry is switched on."),
            true);
        return false;
    }
    if (m_context.zTravel)
        m_postProcessor.m_settings.m_zTravel = m_context.zTravel();
    const std::string chosen =
        ProgramPlace(m_postProcessor.ProgramPath(m_path), [&] { return ui.ChooseProgramPath(parent, m_path); });
    // An empty path ends the import without a message.
    if (chosen.empty())
        return false;
    m_postProcessor.SetProgramPath(chosen);
    std::string error;
    // Asked for after SetProgramPath, so that the message below names the path now set.
    const std::string program = m_postProcessor.ProgramPath(m_path);
    const WriteOutcome outcome = WriteProgram(m_postProcessor, m_path, false, m_path, error);
    // Only a written program gives true; an outcome that is neither Written nor Failed gives false
    // without a message.
    if (outcome != WriteOutcome::Failed)
        return outcome == WriteOutcome::Written;
    ui.ShowMessage(
        parent, TextCatalog::Fill(TextCatalog::Translate("The program %s could not be written: %s"), {program, error}),
        true);
    return false;
}
