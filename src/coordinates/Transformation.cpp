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

bool IsDistortedScale(double sx, double sy, double sz)
{
    // Factors within 1 % of each other count as uniform.
    return sx > 1.01 * sy || 0.99 * sy > sx || sy > 1.01 * sz || 0.99 * sz > sy || sx > 1.01 * sz ||
           0.99 * sz > sx;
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

bool IsUsableMatrix(const Matrix3& m)
{
    return IsFinite(m) && std::fabs(Determinant(m)) >= 1e-9;
}

// v[0..2] = m * v[0..2], summed in the order of the vector type's own
// product; written out here because it runs for every converted point.
inline void ApplyMatrix(const Matrix3& m, AxisVector& v)
{
    const double x = v[0], y = v[1], z = v[2];
    v[0] = m.rows[0].z * z + (m.rows[0].x * x + m.rows[0].y * y);
    v[1] = m.rows[1].z * z + (m.rows[1].x * x + m.rows[1].y * y);
    v[2] = m.rows[2].z * z + (m.rows[2].x * x + m.rows[2].y * y);
}

std::string Key(const char* prefix, const char* name)
{
    return std::string(prefix) + name;
}

// The axis parameters hold their nodes through an interface of a lower
// library; hand them the factory as soon as nodes are part of the program.
[[maybe_unused]] const bool nodeFactoryRegistered = (RegisterTransformationNodeFactory(), true);

} // namespace

Transformation::Transformation(const Transformation& other)
{
    *this = other;
}

Transformation::~Transformation()
{
    Unlink();
    // Children must not keep pointing at a node that is gone.
    for (Transformation* child : children_) {
        child->parent_ = nullptr;
        child->RecomputeSubtree();
    }
}

void Transformation::Link(Transformation* parent)
{
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
}

void Transformation::Unlink()
{
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

bool Transformation::IsAncestorOrSelf(const Transformation* node) const
{
    // True when node lies on the chain from this node up to the root.
    for (const Transformation* n = this; n; n = n->parent_)
        if (n == node)
            return true;
    return false;
}

Transformation& Transformation::operator=(const Transformation& source)
{
    if (this == &source)
        return *this;
    if (source.parent_ && source.parent_->IsAncestorOrSelf(this)) {
        ReportCheck("parent != this", "operator=", "copy would make the node its own ancestor");
        return *this;
    }
    if (source.parent_ != parent_) {
        Unlink();
        Link(source.parent_);
    }
    if (parent_)
        LogMessage(LogCode, "Transformation Copy src=%d par=%d", source.tag_, parent_->tag_);
    ops_ = source.ops_;
    ownOffset_ = source.ownOffset_;
    ownRotationAngle_ = source.ownRotationAngle_;
    forward_ = source.forward_;
    Recompute();
    return *this;
}

bool Transformation::SetScaling(double sx, double sy, double sz, const XyzVector& centre)
{
    for (double f : {sx, sy, sz}) {
        if (!std::isfinite(f) || std::fabs(f) < MinScaleFactor) {
            LogMessage(LogOffsets | LogError, "SetScaling refused tag=%d factors %g %g %g", tag_, sx, sy, sz);
            return false;
        }
    }
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
        return false;

    ClearScaling();
    TransformOp op;
    op.type = TransformOp::Scaling;
    op.centre = centre;
    op.matrix.SetScale(sx, sy, sz);
    op.value = (sx + sy + sz) / 3;
    op.distorted = IsDistortedScale(sx, sy, sz);
    ops_.push_back(op);
    Recompute();
    return true;
}

void Transformation::ClearScaling()
{
    auto it = std::find_if(ops_.begin(), ops_.end(), [](const TransformOp& op) { return op.type == TransformOp::Scaling; });
    if (it != ops_.end())
        ops_.erase(it);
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
        ownRotationAngle_ = degrees;
        break;
    }
    ops_.erase(std::remove_if(ops_.begin(), ops_.end(),
                              [plane](const TransformOp& o) { return o.type == TransformOp::Rotation && o.plane == plane; }),
               ops_.end());
    ops_.push_back(op);
    Recompute();
    return true;
}

void Transformation::ClearRotation()
{
    ops_.erase(std::remove_if(ops_.begin(), ops_.end(),
                              [](const TransformOp& o) { return o.type == TransformOp::Rotation; }),
               ops_.end());
    ownRotationAngle_ = 0.0;
    Recompute();
}

const Matrix3& Transformation::SetMatrix(const Matrix3& m)
{
    if (!IsUsableMatrix(m)) {
        LogMessage(LogOffsets | LogError, "SetMatrix refused tag=%d: singular or not finite", tag_);
        static const Matrix3 identity;
        return ops_.empty() || ops_.front().type != TransformOp::General ? identity : ops_.front().matrix;
    }
    if (ops_.empty() || ops_.front().type != TransformOp::General) {
        TransformOp op;
        op.type = TransformOp::General;
        ops_.insert(ops_.begin(), op);
    }
    ops_.front().matrix = m;
    // The matrix takes effect at once, here and in every node that includes it.
    RecomputeSubtree();
    return ops_.front().matrix;
}

Matrix3 Transformation::GetMatrix() const
{
    if (!ops_.empty() && ops_.front().type == TransformOp::General)
        return ops_.front().matrix;
    return Matrix3();
}

void Transformation::Clear()
{
    ops_.clear();
    ownRotationAngle_ = 0.0;
    Recompute();
}

void Transformation::SetOffset(const AxisVector& absolute)
{
    combinedOffset_ -= ownOffset_;
    ownOffset_ = absolute;
    if (parent_)
        ownOffset_ -= parent_->GetTotalOffset();
    combinedOffset_ += ownOffset_;
    if (tag_ == 0)
        ReportCheck("tag != 0", "SetOffset", "G53 offset modified");
}

AxisVector Transformation::GetTotalOffset() const
{
    if (parent_)
        return parent_->GetTotalOffset() + ownOffset_;
    return ownOffset_;
}

bool Transformation::SetParent(Transformation* parent)
{
    if (parent && parent->IsAncestorOrSelf(this)) {
        ReportCheck("&par != this", "SetParent", "a node must not be its own ancestor");
        return false;
    }
    if (parent != parent_) {
        Unlink();
        Link(parent);
    }
    if (parent)
        LogMessage(LogCode, "SetParent this=%d par=%d", tag_, parent->tag_);
    Recompute();
    return true;
}

void Transformation::SetMapping(bool on)
{
    if (tag_ == 0 && on)
        ReportCheck("tag != 0", "SetMapping", "G53 Surface mapping activated");
    SurfaceMapping& map = TheSurfaceMapping();
    map.Enable(on);
    const bool mapped = map.IsEnabled();
    for (Transformation* n = this; n; n = n->parent_)
        n->surfaceMapped_ = mapped;
    LogMessage(LogCode, "SetMapping tag=%d on=%d ok=%d", tag_, on ? 1 : 0, mapped ? 1 : 0);
}

void Transformation::Recompute()
{
    RecomputeChain();
}

void Transformation::RecomputeSubtree()
{
    RecomputeChain();
    for (Transformation* child : children_)
        child->RecomputeSubtree();
}

void Transformation::RecomputeChain()
{
    distorted_ = rotated_ = tilted_ = scaled_ = hasOperations_ = false;
    scale_ = 1.0;
    totalRotationAngle_ = 0.0;
    forward_ = Matrix3();
    XyzVector t;

    if (parent_)
        parent_->RecomputeChain();

    for (const Transformation* node = this; node; node = node->parent_) {
        for (const TransformOp& op : node->ops_) {
            if (op.type == TransformOp::Rotation) {
                rotated_ = true;
                tilted_ = tilted_ || op.tilted;
                hasOperations_ = true;
            } else if (op.type == TransformOp::Scaling) {
                scaled_ = true;
                distorted_ = distorted_ || op.distorted;
                scale_ *= op.value;
                hasOperations_ = true;
            }
            forward_ = op.matrix * forward_;
            t = (t - op.centre) * op.matrix + op.centre;
        }
        totalRotationAngle_ += node->ownRotationAngle_;
    }

    combinedOffset_ = ownOffset_ + AxisVector(t);
    if (parent_) {
        combinedOffset_ += parent_->ownOffset_;
        surfaceMapped_ = parent_->surfaceMapped_;
    }
    inverse_.SetInverse(forward_);
}

AxisVector Transformation::WorkToMachine(const AxisVector& work) const
{
    AxisVector m = work;
    ApplyMatrix(forward_, m);
    if (surfaceMapped_)
        m[2] += TheSurfaceMapping().GetValue(m[0], m[1]);
    m += combinedOffset_;
    return m;
}

AxisVector Transformation::MachineToWork(const AxisVector& machine) const
{
    AxisVector w = machine - combinedOffset_;
    if (surfaceMapped_)
        w[2] -= TheSurfaceMapping().GetValue(w[0], w[1]);
    ApplyMatrix(inverse_, w);
    return w;
}

double Transformation::TransformAngle(double degrees) const
{
    if (!IsDistorted() && !tilted_)
        return degrees + totalRotationAngle_;
    double dx = 0.0, dy = 0.0;
    Utils::FromPolar(degrees, 1.0, &dx, &dy);
    const XyzVector v = XyzVector(dx, dy, 0.0) * forward_;
    double angle = 0.0, length = 0.0;
    Utils::ToPolar(v.x, v.y, &angle, &length);
    return angle;
}

void Transformation::Write(const char* prefix, ParaFile& file) const
{
    int i = 0;
    for (const TransformOp& op : ops_) {
        if (op.type < TransformOp::Rotation || op.type > TransformOp::General)
            continue;
        Parameters::SetIndexedInt(file, Key(prefix, "TransOpType"), i, op.type);
        Parameters::SetIndexedInt(file, Key(prefix, "TransOpAxis"), i, op.plane);
        for (int j = 0; j < 3; ++j)
            Parameters::SetIndexedDouble(file, Key(prefix, "TransOpFix"), 10 * i + j, op.centre[j]);
        for (int j = 0; j < 9; ++j)
            Parameters::SetIndexedDouble(file, Key(prefix, "TransOpMatrix"), 10 * i + j, op.matrix.GetEntry(j));
        ++i;
    }
    Parameters::SetInt(file, Key(prefix, "TransNumOps"), i);
    Parameters::SetBool(file, Key(prefix, "TransDistorted"), distorted_);
    Parameters::SetBool(file, Key(prefix, "TransRotated"), rotated_);
    Parameters::SetBool(file, Key(prefix, "TransTilted"), tilted_);
    Parameters::SetBool(file, Key(prefix, "TransScaled"), scaled_);
    Parameters::SetDouble(file, Key(prefix, "TransScale"), scale_);
    for (int j = 0; j < 3; ++j)
        Parameters::SetIndexedDouble(file, Key(prefix, "TransOffs"), j, ownOffset_[j]);
}

void Transformation::Read(const char* prefix, ParaFile& file)
{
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
        const bool finiteCentre = std::isfinite(op.centre.x) && std::isfinite(op.centre.y) && std::isfinite(op.centre.z);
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
                const XyzVector ex = XyzVector(1.0, 0.0, 0.0) * op.matrix;
                double angle = 0.0, length = 0.0;
                Utils::ToPolar(ex.x, ex.y, &angle, &length);
                ownRotationAngle_ = angle;
            }
        } else if (op.type == TransformOp::Scaling) {
            const double sx = op.matrix[0][0], sy = op.matrix[1][1], sz = op.matrix[2][2];
            op.value = (sx + sy + sz) / 3;
            op.distorted = IsDistortedScale(sx, sy, sz);
        }
        ops_.push_back(op);
    }

    for (int j = 0; j < 3; ++j) {
        double v = 0.0;
        if (Parameters::GetIndexedDouble(file, Key(prefix, "TransOffs"), j, v) && std::isfinite(v))
            ownOffset_[j] = v;
    }
    Recompute();
}
