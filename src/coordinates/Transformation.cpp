/*
 * Keeps each node's own operations and offset as inputs and derives from them, along the chain of
 * parents, the matrix, inverse, offset and flags that conversions read. The operation setters
 * other than SetMatrix check their arguments, change the inputs, call Changed and then Recompute.
 * That order matters, because Recompute returns at once while the change count shared by all nodes
 * equals the one it last rebuilt at. Recompute covers a node and its ancestors; descendants catch
 * up at their own next Recompute, except after SetMatrix and destruction, which rebuild them at
 * once.
 */
#include "coordinates/Transformation.h"

#include "coordinates/SurfaceMapping.h"
#include "coordinates/TransformationNodes.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int LogCode = LogOffsets | LogMessageLevel;
// A damaged file must not make Read build an unbounded list.
constexpr int MaxStoredOps = 64;

void ReportCheck(const char* condition, const char* function, const char* message)
{
    LogMessage(LogOffsets | LogError, "Check failed: %s in %s (src/coordinates): %s", condition, function, message);
}

// Tests each pair in both directions. Factors 1, 1 and 1.005 pass as uniform; 1 and 1.02 do not,
// since 0.99 * 1.02 = 1.0098 > 1.
bool IsDistortedScale(double sx, double sy, double sz)
{
    // Factors within 1 % of each other count as uniform.
    return sx > 1.01 * sy || 0.99 * sy > sx || sy > 1.01 * sz || 0.99 * sz > sy || sx > 1.01 * sz || 0.99 * sz > sx;
}

bool IsFinite(const Matrix3& m)
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m.GetEntry(i)))
            return false;
    return true;
}

double Determinant(const Matrix3& m)
{
    return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
           m[0][2] * m[1][1] * m[2][0] - m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2];
}

// The determinant falls with the cube of a uniform factor: 0.0005 on all three axes gives 1.25e-10
// and is refused here, although SetScaling, which tests each factor by itself, accepts it.
bool IsUsableMatrix(const Matrix3& m)
{
    return IsFinite(m) && std::fabs(Determinant(m)) >= 1e-9;
}

std::string Key(const char* prefix, const char* name)
{
    return std::string(prefix) + name;
}

// The axis parameters hold their nodes through an interface of a lower
// library; hand them the factory as soon as nodes are part of the program.
[[maybe_unused]] const bool nodeFactoryRegistered = (RegisterTransformationNodeFactory(), true);

} // namespace

// Call after the inputs are written and before the Recompute that must see them. It also outdates
// the offset sums kept by GetTotalOffset(axis) in every node.
void Transformation::Changed()
{
    s_changes.fetch_add(1, std::memory_order_acq_rel);
}

Transformation::Transformation(const Transformation& other)
{
    *this = other;
}

Transformation::~Transformation()
{
    Unlink();
    // Counted even without a parent, because the children's kept offset sums include this node's
    // share.
    Changed();
    // Children must not keep pointing at a node that is gone.
    for (Transformation* child : m_children) {
        // Set directly: child->Unlink() would erase from m_children while this loop walks it.
        child->m_parent = nullptr;
        child->RecomputeSubtree();
    }
}

// The node must be unlinked first, or its old parent would go on listing it. The parent is written
// too, through its child list.
void Transformation::Link(Transformation* parent)
{
    m_parent = parent;
    if (m_parent)
        m_parent->m_children.push_back(this);
    Changed();
}

void Transformation::Unlink()
{
    if (!m_parent)
        return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
    Changed();
}

bool Transformation::IsAncestorOrSelf(const Transformation* node) const
{
    // True when node lies on the chain from this node up to the root.
    for (const Transformation* n = this; n; n = n->m_parent)
        if (n == node)
            return true;
    return false;
}

Transformation& Transformation::operator=(const Transformation& source)
{
    if (this == &source)
        return *this;
    // Asked before anything is written, so a refusal leaves the node whole. Copying from a direct
    // child is the plain case: source.m_parent is then this node.
    if (source.m_parent && source.m_parent->IsAncestorOrSelf(this)) {
        ReportCheck("parent != this", "operator=", "copy would make the node its own ancestor");
        return *this;
    }
    if (source.m_parent != m_parent) {
        Unlink();
        Link(source.m_parent);
    }
    if (m_parent)
        LogMessage(LogCode, "Transformation Copy src=%d par=%d", source.m_tag, m_parent->m_tag);
    // Only inputs are copied; Recompute derives the rest. This node's child list stays, so its
    // children remain linked to it.
    m_ops = source.m_ops;
    m_ownOffset = source.m_ownOffset;
    m_ownRotationAngle = source.m_ownRotationAngle;
    Changed();
    Recompute();
    return *this;
}

bool Transformation::CopyBelow(const Transformation& source, Transformation* parent)
{
    // A refusal comes before any write. On success SetParent has recomputed with the old
    // operations, hence the second Changed and Recompute below.
    if (!SetParent(parent))
        return false;
    m_ops = source.m_ops;
    m_ownOffset = source.m_ownOffset;
    m_ownRotationAngle = source.m_ownRotationAngle;
    Changed();
    Recompute();
    return true;
}

bool Transformation::SetScaling(double sx, double sy, double sz, const XyzVector& centre)
{
    for (double f : {sx, sy, sz}) {
        if (!std::isfinite(f) || std::fabs(f) < MinScaleFactor) {
            LogMessage(LogOffsets | LogError, "SetScaling refused tag=%d factors %g %g %g", m_tag, sx, sy, sz);
            return false;
        }
    }
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
        return false;

    // Cleared only once all checks have passed. The new scaling is appended, so it ends up behind
    // rotations set earlier.
    ClearScaling();
    TransformOp op;
    op.type = TransformOp::Scaling;
    op.centre = centre;
    op.matrix.SetScale(sx, sy, sz);
    op.value = (sx + sy + sz) / 3;
    op.distorted = IsDistortedScale(sx, sy, sz);
    m_ops.push_back(op);
    Changed();
    Recompute();
    return true;
}

void Transformation::ClearScaling()
{
    auto it =
        std::find_if(m_ops.begin(), m_ops.end(), [](const TransformOp& op) { return op.type == TransformOp::Scaling; });
    if (it != m_ops.end())
        m_ops.erase(it);
    Changed();
    Recompute();
}

bool Transformation::SetRotation(int plane, double degrees, const XyzVector& centre)
{
    if (plane < 0 || plane > 2 || !std::isfinite(degrees) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z))
        return false;

    TransformOp op;
    op.type = TransformOp::Rotation;
    op.plane = plane;
    op.centre = centre;
    switch (plane) {
    case 0:
        op.matrix.SetRotationX(degrees);
        op.tilted = true;
        break;
    case 1:
        op.matrix.SetRotationY(degrees);
        op.tilted = true;
        break;
    default:
        op.matrix.SetRotationZ(degrees);
        // Only rotation about Z feeds the rotation angle; planes 0 and 1 leave it alone.
        m_ownRotationAngle = degrees;
        break;
    }
    // Replaces by plane and appends: setting Z, then X, then Z again leaves X before Z.
    m_ops.erase(
        std::remove_if(m_ops.begin(), m_ops.end(),
                       [plane](const TransformOp& o) { return o.type == TransformOp::Rotation && o.plane == plane; }),
        m_ops.end());
    m_ops.push_back(op);
    Changed();
    Recompute();
    return true;
}

void Transformation::ClearRotation()
{
    m_ops.erase(std::remove_if(m_ops.begin(), m_ops.end(),
                               [](const TransformOp& o) { return o.type == TransformOp::Rotation; }),
                m_ops.end());
    m_ownRotationAngle = 0.0;
    Changed();
    Recompute();
}

// The returned reference points into m_ops, unless it is the shared identity, so it holds only
// until the operations next change.
const Matrix3& Transformation::SetMatrix(const Matrix3& m)
{
    if (!IsUsableMatrix(m)) {
        LogMessage(LogOffsets | LogError, "SetMatrix refused tag=%d: singular or not finite", m_tag);
        static const Matrix3 identity;
        return m_ops.empty() || m_ops.front().type != TransformOp::General ? identity : m_ops.front().matrix;
    }
    // Keeps at most one general matrix, at the front, which is the only place GetMatrix looks.
    if (m_ops.empty() || m_ops.front().type != TransformOp::General) {
        TransformOp op;
        op.type = TransformOp::General;
        m_ops.insert(m_ops.begin(), op);
    }
    m_ops.front().matrix = m;
    Changed();
    // The matrix takes effect at once, here and in every node that includes it.
    RecomputeSubtree();
    return m_ops.front().matrix;
}

Matrix3 Transformation::GetMatrix() const
{
    if (!m_ops.empty() && m_ops.front().type == TransformOp::General)
        return m_ops.front().matrix;
    return Matrix3();
}

void Transformation::Clear()
{
    m_ops.clear();
    m_ownRotationAngle = 0.0;
    Changed();
    Recompute();
}

void Transformation::SetOffset(const AxisVector& absolute)
{
    // Exchanges the own share inside the combined offset without a rebuild. With a parent total of
    // 100 and absolute 130, the own offset becomes 30.
    m_combinedOffset -= m_ownOffset;
    m_ownOffset = absolute;
    if (m_parent)
        m_ownOffset -= m_parent->GetTotalOffset();
    m_combinedOffset += m_ownOffset;
    Changed();
    if (m_tag == 0)
        ReportCheck("tag != 0", "SetOffset", "G53 offset modified");
}

AxisVector Transformation::GetTotalOffset() const
{
    if (m_parent)
        return m_parent->GetTotalOffset() + m_ownOffset;
    return m_ownOffset;
}

double Transformation::SumTotalOffset(int axis, uint64_t seen) const
{
    // seen was read before this sum, so a change counted meanwhile leaves the result filed under
    // an old count and the next reader sums again.
    const AxisVector total = GetTotalOffset();
    for (int i = 0; i < AxisVector::Size; ++i)
        m_total[static_cast<size_t>(i)].store(total[i], std::memory_order_relaxed);
    // Stored last, with release, so a reader that finds its count here also sees the values
    // written above.
    m_totalAt.store(seen, std::memory_order_release);
    return total[axis];
}

bool Transformation::SetParent(Transformation* parent)
{
    if (parent && parent->IsAncestorOrSelf(this)) {
        ReportCheck("&par != this", "SetParent", "a node must not be its own ancestor");
        return false;
    }
    if (parent != m_parent) {
        Unlink();
        Link(parent);
    }
    if (parent)
        LogMessage(LogCode, "SetParent this=%d par=%d", m_tag, parent->m_tag);
    Recompute();
    return true;
}

void Transformation::SetMapping(bool on)
{
    if (m_tag == 0 && on)
        ReportCheck("tag != 0", "SetMapping", "G53 Surface mapping activated");
    SurfaceMapping& map = TheSurfaceMapping();
    map.Enable(on);
    // The flag follows what the map reports, not what was asked: if it stays off after
    // Enable(true), the flags become false and the log shows ok=0. Ancestors need it too, because
    // RecomputeChain copies the parent's flag down and would undo a change made to this node
    // alone.
    const bool mapped = map.IsEnabled();
    // Ancestors are shared work nodes: written only when their flag changes,
    // as in RecomputeChain.
    for (Transformation* n = this; n; n = n->m_parent)
        if (n->m_surfaceMapped != mapped)
            n->m_surfaceMapped = mapped;
    Changed();
    LogMessage(LogCode, "SetMapping tag=%d on=%d ok=%d", m_tag, on ? 1 : 0, mapped ? 1 : 0);
}

bool Transformation::Recompute()
{
    // Read before the rebuild: a change counted while it runs leaves m_rebuiltAt behind, so the
    // next call rebuilds again.
    const uint64_t seen = s_changes.load(std::memory_order_acquire);
    if (m_rebuiltAt.load(std::memory_order_relaxed) == seen)
        return false;
    RecomputeChain();
    m_rebuiltAt.store(seen, std::memory_order_relaxed);
    return true;
}

// Bypasses the count check and leaves m_rebuiltAt alone. Each child climbs to the root again, but
// ancestors whose result is unchanged are not written.
void Transformation::RecomputeSubtree()
{
    RecomputeChain();
    for (Transformation* child : m_children)
        child->RecomputeSubtree();
}

void Transformation::RecomputeChain()
{
    // Ancestors first, because the mapping flag below is taken from the parent's freshly derived
    // member.
    if (m_parent)
        m_parent->RecomputeChain();

    bool distorted = false, rotated = false, tilted = false, scaled = false, hasOperations = false;
    double scale = 1.0, totalRotationAngle = 0.0;
    Matrix3 forward;
    XyzVector t;
    // This node's operations come first, then each ancestor's. t starts at the origin and ends
    // where the operations carry it: scaling by 2 about x = 10 gives (0 - 10) * 2 + 10 = -10, so x
    // = 10 maps to 20 - 10 = 10 and stays fixed.
    for (const Transformation* node = this; node; node = node->m_parent) {
        for (const TransformOp& op : node->m_ops) {
            if (op.type == TransformOp::Rotation) {
                rotated = true;
                tilted = tilted || op.tilted;
                hasOperations = true;
            } else if (op.type == TransformOp::Scaling) {
                scaled = true;
                distorted = distorted || op.distorted;
                // Factors can cancel: 2 here and 0.5 in the parent give a scale of 1, while scaled
                // and hasOperations stay true.
                scale *= op.value;
                hasOperations = true;
            }
            forward = op.matrix * forward;
            t = (t - op.centre) * op.matrix + op.centre;
        }
        totalRotationAngle += node->m_ownRotationAngle;
    }
    AxisVector combinedOffset = m_ownOffset + AxisVector(t);
    bool surfaceMapped = m_surfaceMapped;
    if (m_parent) {
        combinedOffset += m_parent->m_ownOffset;
        surfaceMapped = m_parent->m_surfaceMapped;
    }

    // The shared work nodes are recomputed through every machine state's
    // chain, on the worker too, while the GUI thread converts through them:
    // a node whose result did not change is left unwritten.
    if (forward == m_forward && combinedOffset == m_combinedOffset && scale == m_scale &&
        totalRotationAngle == m_totalRotationAngle && distorted == m_distorted && rotated == m_rotated &&
        tilted == m_tilted && scaled == m_scaled && hasOperations == m_hasOperations &&
        surfaceMapped == m_surfaceMapped)
        return;
    m_distorted = distorted;
    m_rotated = rotated;
    m_tilted = tilted;
    m_scaled = scaled;
    m_hasOperations = hasOperations;
    m_scale = scale;
    m_totalRotationAngle = totalRotationAngle;
    m_forward = forward;
    // This and m_inverse need no part in the comparison above, since they follow from m_forward
    // alone.
    m_unitMatrix = forward == Matrix3();
    m_combinedOffset = combinedOffset;
    m_surfaceMapped = surfaceMapped;
    m_inverse.SetInverse(m_forward);
}

void Transformation::Write(const char* prefix, ParaFile& file) const
{
    int i = 0;
    for (const TransformOp& op : m_ops) {
        if (op.type < TransformOp::Rotation || op.type > TransformOp::General)
            continue;
        Parameters::SetIndexedInt(file, Key(prefix, "TransOpType"), i, op.type);
        Parameters::SetIndexedInt(file, Key(prefix, "TransOpAxis"), i, op.plane);
        // Ten slots per operation: operation 1 has its centre at 10 to 12 and its matrix at 10 to
        // 18.
        for (int j = 0; j < 3; ++j)
            Parameters::SetIndexedDouble(file, Key(prefix, "TransOpFix"), 10 * i + j, op.centre[j]);
        for (int j = 0; j < 9; ++j)
            Parameters::SetIndexedDouble(file, Key(prefix, "TransOpMatrix"), 10 * i + j, op.matrix.GetEntry(j));
        // Counts only operations written, so the indices have no gaps and TransNumOps matches
        // them.
        ++i;
    }
    Parameters::SetInt(file, Key(prefix, "TransNumOps"), i);
    // The flags and the scale cover the whole chain. Read does not load them but derives them
    // again through Recompute.
    Parameters::SetBool(file, Key(prefix, "TransDistorted"), m_distorted);
    Parameters::SetBool(file, Key(prefix, "TransRotated"), m_rotated);
    Parameters::SetBool(file, Key(prefix, "TransTilted"), m_tilted);
    Parameters::SetBool(file, Key(prefix, "TransScaled"), m_scaled);
    Parameters::SetDouble(file, Key(prefix, "TransScale"), m_scale);
    for (int j = 0; j < 3; ++j)
        Parameters::SetIndexedDouble(file, Key(prefix, "TransOffs"), j, m_ownOffset[j]);
}

void Transformation::Read(const char* prefix, ParaFile& file)
{
    // Drops the operations and the angle but keeps parent and offset, so an offset axis that is
    // missing or not finite in the file retains its value.
    Clear();
    int32_t n = 0;
    Parameters::GetInt(file, Key(prefix, "TransNumOps"), n);
    if (n < 0 || n > MaxStoredOps) {
        LogMessage(LogOffsets | LogError, "Transformation %s: %d stored operations ignored", prefix, n);
        n = 0;
    }

    for (int i = 0; i < n; ++i) {
        TransformOp op;
        Parameters::GetIndexedInt(file, Key(prefix, "TransOpType"), i, op.type);
        // The compensation matrix always acts first; one stored later is dropped.
        if (op.type == TransformOp::General && i > 0)
            continue;
        Parameters::GetIndexedInt(file, Key(prefix, "TransOpAxis"), i, op.plane);
        for (int j = 0; j < 3; ++j)
            Parameters::GetIndexedDouble(file, Key(prefix, "TransOpFix"), 10 * i + j, op.centre[j]);
        for (int j = 0; j < 9; ++j) {
            double v = 0.0;
            if (Parameters::GetIndexedDouble(file, Key(prefix, "TransOpMatrix"), 10 * i + j, v))
                op.matrix.SetEntry(j, v);
        }

        const bool knownType = op.type >= TransformOp::Rotation && op.type <= TransformOp::General;
        const bool finiteCentre =
            std::isfinite(op.centre.x) && std::isfinite(op.centre.y) && std::isfinite(op.centre.z);
        const bool validPlane = op.type != TransformOp::Rotation || (op.plane >= 0 && op.plane <= 2);
        // The same limits as when the operation is set: no factor a scaling
        // could not undo, no singular compensation matrix.
        bool invertible = IsFinite(op.matrix);
        if (op.type == TransformOp::Scaling)
            for (int j = 0; j < 3; ++j)
                invertible = invertible && std::fabs(op.matrix[j][j]) >= MinScaleFactor;
        if (op.type == TransformOp::General)
            invertible = invertible && IsUsableMatrix(op.matrix);
        if (!knownType || !finiteCentre || !validPlane || !invertible) {
            LogMessage(LogOffsets | LogError, "Transformation %s: stored operation %d (type %d) is damaged and ignored",
                       prefix, i, op.type);
            continue;
        }

        // The file keeps no per-operation marks; derive them from the matrix.
        if (op.type == TransformOp::Rotation) {
            op.tilted = op.plane != 2;
            if (op.plane == 2) {
                // The image of the X unit vector shows the angle. Whole turns are not in the
                // matrix, so 370 degrees does not come back as 370.
                const XyzVector ex = XyzVector(1.0, 0.0, 0.0) * op.matrix;
                double angle = 0.0, length = 0.0;
                Utils::ToPolar(ex.x, ex.y, &angle, &length);
                m_ownRotationAngle = angle;
            }
        } else if (op.type == TransformOp::Scaling) {
            const double sx = op.matrix[0][0], sy = op.matrix[1][1], sz = op.matrix[2][2];
            op.value = (sx + sy + sz) / 3;
            op.distorted = IsDistortedScale(sx, sy, sz);
        }
        m_ops.push_back(op);
    }

    for (int j = 0; j < 3; ++j) {
        double v = 0.0;
        if (Parameters::GetIndexedDouble(file, Key(prefix, "TransOffs"), j, v) && std::isfinite(v))
            m_ownOffset[j] = v;
    }
    // Needed although Clear has called it: the Recompute in Clear stored the current count, so
    // without a new one the next line would return at once and leave the loaded operations out of
    // the derived members.
    Changed();
    Recompute();
}
