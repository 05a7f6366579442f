/*
 * Turns the interpreter's motion calls into a Preview of line segments, extents, line starts and
 * machining time. The calling side works out positions and decides what is cut, then posts steps;
 * the drawing side applies them in order, on a thread of its own for long programs, else at once.
 * Blocks of posted bytes circulate between m_full and m_empty under one mutex. While the thread
 * runs, m_draw and the lists belong to it, and m_sentEnd, m_sentFeed and the cut-off to the
 * caller. Only calls between StartProgram and EndProgram are drawn, and EndProgram joins the
 * thread before it reads the results.
 */
#include "toolpath/PreviewRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "coordinates/Transformation.h"
#include "foundation/Log_Client.h"
#include "foundation/MathUtils.h"
#include "interpreter/ActualPositionSource.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsStore.h"
#include "toolpath/ArcSteps.h"
#include "toolpath/SegmentStyle.h"

namespace {
bool Finite(const AxisVector& v)
{
    // One branch for the nine: tested twice for every move.
    bool finite = true;
    for (int i = 0; i < AxisVector::Size; ++i)
        finite &= std::isfinite(v[i]);
    return finite;
}

bool SameXyz(const AxisVector& a, const AxisVector& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// (to - from).Length() <= limit, to the bit; the square root only near the
// limit, as most moves are far longer than the short-move filter's length.
bool NoLongerThan(const AxisVector& from, const AxisVector& to, double limit)
{
    double sum = 0.0;
#pragma GCC unroll 9
    for (int i = 0; i < AxisVector::Size; ++i) {
        const double d = to.v[i] - from.v[i];
        sum += d * d;
    }
    // Beyond twice the limit whatever the rounding of either sum.
    if (sum > 4.0 * limit * limit)
        return false;
    return (to - from).Length() <= limit;
}

// Unlike == on doubles, this tells 0.0 from -0.0 and lets a NaN equal itself; PostMove needs both
// to leave out only what reads back identical.
uint64_t Bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// The records of a block: a step copied whole, or a move written short.
enum Record : unsigned char { RecordStep, RecordMove };

// A short move: this, then its start when it is not the last move's end,
// its feed when it is not the last move's feed, and each axis of its end
// that differs from its start (axes set in MoveAxes), in order.
struct MoveHead {
    // Has to stay the first byte, as ApplyBlock tells the two kinds of record apart by it.
    unsigned char record = RecordMove;
    unsigned char kind = 0;
    uint16_t bits = 0;
    int32_t number = 0;
};
// Bit i of the low nine says that a new end value for axis i follows; the bits above are flags.
constexpr uint16_t MoveAxes = 0x1ff;
constexpr uint16_t MoveDrawn = 1u << 9;
constexpr uint16_t MoveTimed = 1u << 10;
constexpr uint16_t MoveBox = 1u << 11;
constexpr uint16_t MoveFrom = 1u << 12;
constexpr uint16_t MoveFeed = 1u << 13;

double FastestAxis(const AxisParameters& axes, const AxisMapping& mapping)
{
    double v = 0.0;
    for (int c = 0; c < AxisParameters::NumChannels; ++c)
        if (mapping.IsChannelUsed(c))
            v = std::max(v, axes.Axis[c].MaxVelocity);
    return v;
}
} // namespace

PreviewRecorder::PreviewRecorder(const PreviewSettings& settings, ToolEntries tools, const ActualPositionSource* actual)
    : m_settings(settings), m_tools(std::move(tools)), m_actual(actual),
      m_cutOff(settings.previewCutMode, settings.previewMaxLines)
{}

// A thread still joinable here means that the recording did not get through EndProgram. Blocks not
// yet drawn are dropped, as DrawingThread looks at m_stop before the queue. Without the join,
// destroying the std::thread would end the process.
PreviewRecorder::~PreviewRecorder()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the lock, so the thread cannot test its condition, miss the change and then
        // sleep through the wake-up.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Makes sure that the current block can take one more record, trading a full block for an empty
// one when needed. False means that the drawing has failed and the caller is to drop its record.
bool PreviewRecorder::MakeRoom()
{
    // One test serves both kinds of record: a move at its longest takes 160 bytes (head 8, start
    // 72, feed 8, end 72), less than a Step, which holds both ends, the feed and more.
    if (m_block.used + 1 + sizeof(Step) <= m_block.bytes.size())
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_failure) {
        // The drawing has failed: the end of the recording reports it.
        m_block.used = 0;
        return false;
    }
    m_full.push_back(std::move(m_block));
    m_changed.notify_all();
    // The interpreter runs at most a few blocks ahead of the drawing.
    m_changed.wait(lock, [this] { return !m_empty.empty() || m_failure; });
    if (m_failure) {
        // A block without bytes has no room, so each later call gets to the failure test above and
        // drops its record too.
        m_block = Block{};
        return false;
    }
    // Comes with used at 0, set by DrawingThread or, for a block not used yet, by
    // StartDrawingThread.
    m_block = std::move(m_empty.back());
    m_empty.pop_back();
    return true;
}

void PreviewRecorder::Post(const Step& step)
{
    if (!m_thread.joinable()) {
        Apply(step);
        return;
    }
    if (!MakeRoom())
        return;
    unsigned char* out = m_block.bytes.data() + m_block.used;
    out[0] = RecordStep;
    // A record can start at any byte, so it is copied rather than written through a Step pointer.
    // This requires Step to be trivially copyable.
    std::memcpy(out + 1, &step, sizeof step);
    m_block.used += 1 + sizeof step;
}

// Writes only what the reader cannot take from the move before. A move along X that starts where
// the last one ended, at the same feed, takes 16 bytes: 8 for the head and 8 for the new X.
void PreviewRecorder::PostMove(int number, LineKind kind, double feed, bool timed, bool drawn, bool box,
                               const AxisVector& from, const AxisVector& to)
{
    if (!m_thread.joinable()) {
        ApplyMove(number, kind, feed, timed, drawn, box, from, to);
        return;
    }
    if (!MakeRoom())
        return;
    unsigned char* const out = m_block.bytes.data() + m_block.used;
    unsigned char* w = out + sizeof(MoveHead);
    MoveHead head;
    head.kind = static_cast<unsigned char>(kind);
    head.number = number;
    head.bits = static_cast<uint16_t>((drawn ? MoveDrawn : 0) | (timed ? MoveTimed : 0) | (box ? MoveBox : 0));
    // Compared by their bits: what is left out is read back to the bit.
    bool sameFrom = true;
    for (int i = 0; i < AxisVector::Size; ++i)
        sameFrom &= Bits(from[i]) == Bits(m_sentEnd[i]);
    if (!sameFrom) {
        head.bits |= MoveFrom;
        std::memcpy(w, from.v, sizeof from.v);
        w += sizeof from.v;
    }
    if (Bits(feed) != Bits(m_sentFeed)) {
        head.bits |= MoveFeed;
        std::memcpy(w, &feed, sizeof feed);
        w += sizeof feed;
    }
    for (int i = 0; i < AxisVector::Size; ++i) {
        // Compared with from, not with m_sentEnd: by the time the reader gets to the axes its
        // readEnd equals from, whether that was sent or not.
        if (Bits(to[i]) == Bits(from[i]))
            continue;
        head.bits |= static_cast<uint16_t>(1u << i);
        std::memcpy(w, &to.v[i], sizeof(double));
        w += sizeof(double);
    }
    // The head is written last, into the room left for it, because its bits are complete only now.
    std::memcpy(out, &head, sizeof head);
    m_block.used = static_cast<size_t>(w - m_block.bytes.data());
    // These two must match what ApplyBlock leaves in readEnd and readFeed, or later moves would be
    // rebuilt from a wrong start. Steps posted in between change neither side.
    m_sentEnd = to;
    m_sentFeed = feed;
}

// Reads the parts of a move in the order in which PostMove wrote them: head, start, feed, axes.
// readEnd and readFeed live in m_draw rather than here, since the first move of a block may lean
// on the last one of the block before.
void PreviewRecorder::ApplyBlock(const Block& block)
{
    const unsigned char* r = block.bytes.data();
    const unsigned char* const end = r + block.used;
    while (r < end) {
        if (*r == RecordStep) {
            Step step;
            std::memcpy(&step, r + 1, sizeof step);
            r += 1 + sizeof step;
            Apply(step);
            continue;
        }
        MoveHead head;
        std::memcpy(&head, r, sizeof head);
        r += sizeof head;
        if ((head.bits & MoveFrom) != 0) {
            std::memcpy(m_draw.readEnd.v, r, sizeof m_draw.readEnd.v);
            r += sizeof m_draw.readEnd.v;
        }
        if ((head.bits & MoveFeed) != 0) {
            std::memcpy(&m_draw.readFeed, r, sizeof m_draw.readFeed);
            r += sizeof m_draw.readFeed;
        }
        AxisVector to = m_draw.readEnd;
        for (int i = 0; i < AxisVector::Size; ++i) {
            if ((head.bits >> i & 1) == 0)
                continue;
            std::memcpy(&to.v[i], r, sizeof(double));
            r += sizeof(double);
        }
        ApplyMove(head.number, static_cast<LineKind>(head.kind), m_draw.readFeed, (head.bits & MoveTimed) != 0,
                  (head.bits & MoveDrawn) != 0, (head.bits & MoveBox) != 0, m_draw.readEnd, to);
        m_draw.readEnd = to;
    }
}

void PreviewRecorder::StartDrawingThread()
{
    m_full.clear();
    m_empty.clear();
    m_lastHandedOver = false;
    m_stop = false;
    m_failure = nullptr;
    // The blocks made here are all there are: one being filled and BlocksAhead in circulation.
    // That bounds both the memory and the interpreter's lead, as MakeRoom waits when none is
    // empty.
    m_block = Block{std::vector<unsigned char>(BlockBytes), 0};
    for (size_t i = 0; i < BlocksAhead; ++i)
        m_empty.push_back(Block{std::vector<unsigned char>(BlockBytes), 0});
    // Both sides start from the same last move.
    m_sentEnd = AxisVector();
    m_sentFeed = 0.0;
    m_draw.readEnd = AxisVector();
    m_draw.readFeed = 0.0;
    // The drawing reads the settings for every segment (the axes' speeds of
    // the time estimate): from the recording's own pinned copy, as the
    // interpreter's thread does, not from the shared store.
    const SettingsPin* recording = SettingsPin::Current();
    std::shared_ptr<const SettingsSnapshot> settings =
        recording != nullptr ? recording->Shared() : TheSettingsStore().Current();
    try {
        // If this throws, m_thread stays unjoinable, which Post, PostMove and FinishDrawingThread
        // all take to mean that there is no thread. The lambda's own copy of the pointer keeps the
        // settings alive for the thread.
        m_thread = std::thread([this, settings] {
            SettingsPin pin(TheSettingsStore());
            pin.Replace(settings);
            DrawingThread();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the steps are taken at once.
    }
}

// Takes full blocks in the order they were filled, draws them and gives them back empty. It ends
// on m_stop, on a failure or after the last block.
void PreviewRecorder::DrawingThread()
{
    for (;;) {
        Block block;
        bool last = false;
        {
            // Held only while a block is taken, not while it is drawn, so the interpreter can go
            // on filling the next one.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_full.empty() || m_lastHandedOver; });
            if (m_stop)
                return;
            if (m_full.empty())
                return; // the last block was taken
            block = std::move(m_full.front());
            m_full.erase(m_full.begin());
            // FinishDrawingThread adds its block and sets the flag under one lock, so a queue that
            // is empty with the flag set means that this block is the final one.
            last = m_lastHandedOver && m_full.empty();
        }
        try {
            ApplyBlock(block);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // An exception that left the thread would end the process, so it is kept for
            // FinishDrawingThread to rethrow. The wake-up frees a MakeRoom that waits for an empty
            // block which will not come.
            m_failure = std::current_exception();
            m_changed.notify_all();
            return;
        }
        // Only the fill mark is reset; the bytes keep their size, so the buffer goes round without
        // a new allocation.
        block.used = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_empty.push_back(std::move(block));
        }
        m_changed.notify_all();
        if (last)
            return;
    }
}

// Hands over the block in progress, however little it holds, waits until all is drawn and passes a
// failure of the drawing on to the caller. Does nothing when the steps were applied at once.
void PreviewRecorder::FinishDrawingThread()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_full.push_back(std::move(m_block));
        m_lastHandedOver = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_block = Block{};
    // Read without the lock, as the join has made everything the thread wrote visible here.
    if (m_failure) {
        const std::exception_ptr failure = m_failure;
        m_failure = nullptr;
        std::rethrow_exception(failure);
    }
}

// What a field means depends on the type: flag says drawn for a segment or a move but limit
// violation for a style, and number is a program line for a move or a line start but a tool index
// for OpenList.
void PreviewRecorder::Apply(const Step& step)
{
    switch (step.type) {
    case Step::Type::Segment:
        ApplySegment(step.p, step.q, step.kind, step.feed, step.flag);
        break;
    case Step::Type::Move:
        ApplyMove(step.number, step.kind, step.feed, step.timed, step.flag, step.box, step.p, step.q);
        break;
    case Step::Type::LineStart:
        m_preview->lineStarts.Record(step.number, XyzVector(step.p[0], step.p[1], step.p[2]));
        break;
    case Step::Type::Box:
        m_preview->box.Extend(step.p);
        break;
    case Step::Type::ArcTime:
        m_draw.time.AddArc(step.value, step.kind, step.feed);
        break;
    case Step::Type::Chord:
        EmitArcStep(step.p, step.q, step.kind);
        break;
    case Step::Type::Style:
        m_draw.violation = step.flag;
        m_draw.colour[1] = step.green;
        break;
    case Step::Type::OpenList:
        OpenList(step.number);
        break;
    }
}

void PreviewRecorder::ApplyMove(int number, LineKind kind, double feed, bool timed, bool drawn, bool box,
                                const AxisVector& from, const AxisVector& to)
{
    m_preview->lineStarts.Record(number, XyzVector(from[0], from[1], from[2]));
    if (timed)
        ApplySegment(from, to, kind, feed, drawn);
    if (box)
        m_preview->box.Extend(to);
}

// Sends the colours down the same queue as the segments, so a change takes effect between the
// right two of them. Outside a recording nothing is sent; StartProgram copies the green value
// itself.
void PreviewRecorder::PostStyle()
{
    if (!m_recording)
        return;
    Step s;
    s.type = Step::Type::Style;
    s.flag = m_limitViolation;
    s.green = m_engraveColour[1];
    Post(s);
}

void PreviewRecorder::SetErrorMark(bool on)
{
    const bool changed = on != m_limitViolation;
    m_limitViolation = on;
    if (changed)
        PostStyle();
}

// Without a machine state or an active transformation, work and machine coordinates are taken as
// the same.
AxisVector PreviewRecorder::WorkToMachine(const AxisVector& work) const
{
    const Transformation* t = m_machineState ? m_machineState->GetActiveTrans() : nullptr;
    return t ? t->WorkToMachine(work) : work;
}

AxisVector PreviewRecorder::MachineToWork(const AxisVector& machine) const
{
    const Transformation* t = m_machineState ? m_machineState->GetActiveTrans() : nullptr;
    return t ? t->MachineToWork(machine) : machine;
}

void PreviewRecorder::StorePosition(const AxisVector& work)
{
    // A recording runs on a state of its own, whose position only the
    // interpreter's thread writes: no lock between writers for every move.
    if (m_machineState)
        m_machineState->SetOwnCurrPos(work);
}

LineKind PreviewRecorder::FeedKind(bool arc) const
{
    if (m_settings.machineType == 1 || m_settings.machineType == 2)
        return LineKind::Engrave;
    // An arc on machine type 4 gets Feed instead, so Emit draws it as a single line and not as two
    // flat profiles.
    if (m_settings.machineType == 4 && !arc)
        return LineKind::Foam;
    return LineKind::Feed;
}

// Null before StartProgram and once EndProgram has moved the preview away. The pointer holds only
// until OpenList next grows the vector, so Emit asks anew for each segment.
PathList* PreviewRecorder::CurrentList()
{
    return m_preview && !m_preview->lists.empty() ? &m_preview->lists.back() : nullptr;
}

void PreviewRecorder::OpenList(int toolIndex)
{
    const ToolEntries::Entry& e = m_tools.At(toolIndex);
    PathList list;
    list.toolNumber = e.toolNumber;
    list.material = e.material;
    m_preview->lists.push_back(std::move(list));
}

void PreviewRecorder::StartProgram(const std::string& programName)
{
    (void)programName;
    m_axes = TheAxisParameters();
    m_mapping = TheAxisMapping();
    // Put back by EndProgram, so that tool changes met while recording do not stay in force.
    m_savedToolIndex = m_currentToolIndex;
    const AxisVector actual = m_actual ? m_actual->GetActualPosition() : AxisVector();
    m_rotary.Reset(*m_axes, *m_mapping, actual);
    m_draw.time = MachiningTime(FastestAxis(*m_axes, *m_mapping));
    m_currentFeed = m_settings.defaultFeed;
    m_preview = std::make_unique<Preview>();
    m_preview->rotaryActive = m_rotary.IsActive();
    m_preview->rotaryAxis = m_rotary.AxisIndex();
    const AxisVector& ref = m_rotary.Reference();
    // The same swap of axes as in Vertex: X, Z, -Y.
    m_preview->rotaryPoint[0] = static_cast<float>(ref[0]);
    m_preview->rotaryPoint[1] = static_cast<float>(ref[2]);
    m_preview->rotaryPoint[2] = static_cast<float>(-ref[1]);
    m_limitViolation = false;
    // Gives the first segments a list even when the program names no tool; Emit drops what comes
    // while there is none.
    OpenList(m_currentToolIndex);
    // Most programs draw with one tool, about a vertex a line: sized ahead,
    // the list is written once instead of copied as it grows.
    m_preview->lists.back().Reserve(static_cast<size_t>(std::max(m_lineCount, 0)) + 2);
    m_recording = true;
    m_lastMachinePos = actual;
    m_lastWorkPos = MachineToWork(actual);
    m_lastProgrammedPos = m_lastWorkPos;
    SetLine(0);
    m_preview->lineStarts.Reset(XyzVector(actual[0], actual[1], actual[2]),
                                static_cast<size_t>(std::max(m_lineCount, 0)));
    m_preview->lineFeeds.Reset(static_cast<size_t>(std::max(m_lineCount, 0)));
    // NaN marks the lines that come before the first F, where a 0 could pass for a feed.
    m_feedLetter = std::numeric_limits<double>::quiet_NaN();
    m_draw.violation = m_limitViolation;
    m_draw.colour[1] = m_engraveColour[1];
    // Started last: what the drawing side reads is set above without a lock, and starting a thread
    // orders those writes before its reads.
    if (m_lineCount >= m_threadFromLines && !m_thread.joinable())
        StartDrawingThread();
}

void PreviewRecorder::EndProgram()
{
    if (!m_recording)
        return;
    // Cleared before the join, which may rethrow a failure; a further call then returns at once.
    m_recording = false;
    // The time, the extents and the lists below are the drawing side's work and complete only
    // after this.
    FinishDrawingThread();
    m_currentToolIndex = m_savedToolIndex;
    m_preview->totalTime = m_draw.time.Total();
    m_preview->cut = m_cutOff.CutAny();
    m_preview->cutLimit = m_cutOff.MaxLines();
    m_preview->cutMode = m_settings.previewCutMode;
    // Made here, on the recording thread, rather than when the view uploads.
    const float base = PathThinning::BaseTolerance(m_preview->box);
    // Adds one entry for each list, even if it has no levels, so coarse[i] belongs to lists[i].
    for (const PathList& l : m_preview->lists)
        m_preview->coarse.push_back(PathThinning::Levels(l, base));
    m_done = std::move(m_preview);
}

AxisVector PreviewRecorder::Turned(const AxisVector& machine)
{
    return m_rotary.IsActive() ? m_rotary.Turn(machine) : machine;
}

void PreviewRecorder::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC)
{
    (void)until, (void)explicitC;
    // The model's tool works the part turned on A; its depth is the A value,
    // in work coordinates like every other target.
    AxisVector t = target;
    if (m_settings.modelToolMode && m_tools.At(m_currentToolIndex).toolNumber == m_settings.modelTool)
        t[2] = t[3];
    // Position and feed are taken over even if a test below drops the move, as the program goes on
    // from its target all the same.
    StorePosition(t);
    m_currentFeed = feed;
    const LineKind kind = rapid ? LineKind::Rapid : FeedKind(false);
    const AxisVector m = WorkToMachine(t);
    // A target that is no number cannot be drawn and must not spoil the extents.
    if (!Finite(t) || !Finite(m))
        return;
    // A dropped move leaves m_lastMachinePos alone, so short moves add up: with optDist at 0.1 and
    // steps of 0.04 in one direction, the third is drawn, from where the first began.
    if (m_settings.optFlag && NoLongerThan(m_lastMachinePos, m, m_settings.optDist))
        return;
    AxisVector a = m_lastMachinePos;
    m_lastWorkPos = t;
    m_lastMachinePos = m;

    AxisVector b = a, e = m;
    if (m_rotary.IsActive()) {
        const int r = m_rotary.AxisIndex();
        b = m_rotary.Turn(a);
        // Turning bends a straight move into a curve, so it is cut into pieces of at least 5
        // degrees: a turn by 23 gives n = 4 pieces of 5.75. Below 5 degrees n is 0 and one segment
        // does.
        const int n = static_cast<int>(std::fabs(m[r] - a[r]) / 5.0);
        if (n > 0) {
            const double step = (m[r] - a[r]) / n;
            double d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = (m[i] - a[i]) / n;
            for (int k = 0; k < n; ++k) {
                for (int i = 0; i < 3; ++i)
                    a[i] += d[i];
                a[r] += step;
                const AxisVector c = m_rotary.Turn(a);
                DrawSegment(b, c, kind);
                b = c;
            }
        }
        // The pieces reach m except for rounding; the last DrawSegment below closes what gap is
        // left.
        e = m_rotary.Turn(m);
    } else if (m_recording) {
        // The usual move in one step: its line's start, the segment and the
        // extents (the segment ends where the extents take it).
        const int line = GetLine();
        const bool timed = !SameXyz(b, e);
        // A move without travel in X, Y or Z is not put to the cut-off, so it does not advance the
        // sum of mode 2. It draws nothing, but its end still counts for the extents.
        const bool drawn = !timed || !m_cutOff.IsCut(line);
        PostMove(line, kind, m_currentFeed, timed, drawn, drawn, b, e);
        return;
    }
    if (m_recording)
        PostLineStart(b);
    // The extents frame the view: the whole program, rapids too (a last lift
    // above the part); a line left out of the drawing is not in them.
    if (DrawSegment(b, e, kind) && m_recording) {
        Step box;
        box.type = Step::Type::Box;
        box.p = m;
        Post(box);
    }
}

void PreviewRecorder::PostLineStart(const AxisVector& at)
{
    Step start;
    start.type = Step::Type::LineStart;
    // Read now, while the interpreter is on this line; the drawing may run several blocks behind.
    start.number = GetLine();
    start.p = at;
    Post(start);
}

void PreviewRecorder::AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise)
{
    m_currentFeed = feed;
    const AxisVector start = Turned(m_lastMachinePos);
    // True means that the arc was left out, as not finite or too short. The last position then
    // stays, so the next move starts from there, as after a short line.
    if (DrawArc(m_lastWorkPos, centre, target, plane, clockwise, FeedKind(true)))
        return;
    if (m_recording)
        PostLineStart(start);
    // Moved on only now, because DrawArc holds its start as a reference to this member.
    m_lastWorkPos = target;
    m_lastMachinePos = WorkToMachine(target);
}

// Programmed moves keep a last position of their own, so they can be mixed with AddLine and AddArc
// without either path shifting the other's start.
void PreviewRecorder::AddProgrammedLine(const AxisVector& target)
{
    if (!Finite(target))
        return;
    if (m_settings.optFlag && NoLongerThan(m_lastProgrammedPos, target, m_settings.optDist))
        return;
    // The result is not used: programmed lines stay out of the preview's box, though Emit takes
    // them into drawn.
    DrawSegment(WorkToMachine(m_lastProgrammedPos), WorkToMachine(target), LineKind::Programmed);
    m_lastProgrammedPos = target;
}

void PreviewRecorder::AddProgrammedArc(const AxisVector& target, const XyzVector& centre, int plane, bool clockwise)
{
    if (!DrawArc(m_lastProgrammedPos, centre, target, plane, clockwise, LineKind::Programmed))
        m_lastProgrammedPos = target;
}

void PreviewRecorder::SetLine(int line)
{
    FrontEnd::SetLine(line);
    // Written on the interpreter's thread; the drawing side never reads it.
    if (m_recording)
        m_preview->lineFeeds.Record(line, m_feedLetter);
}

void PreviewRecorder::AddCmd(const StateCmd& cmd)
{
    switch (cmd.code) {
    case 'F':
        if (cmd.num < 0)
            m_feedLetter = cmd.arg;
        break;
    case 'T':
        ToolChange(static_cast<int>(cmd.arg));
        break;
    case 'S':
        // Without a top speed the colour stays full green rather than becoming NaN.
        if (m_settings.maxS > 0.0) {
            // Green runs from 0.1 at S 0 to 1 at maxS; half of maxS gives 0.55.
            m_engraveColour[1] = 0.1f + 0.9f * static_cast<float>(cmd.arg) / static_cast<float>(m_settings.maxS);
            PostStyle();
        }
        break;
    case 'G':
        if (cmd.num == 74)
            DrawHomingMoves(static_cast<int>(cmd.arg));
        break;
    default:
        break;
    }
    // Runs also for commands that the switch passes over, to keep the state that WorkToMachine
    // asks in step with the program.
    if (m_machineState)
        ExecuteStateChange(*m_machineState, cmd);
}

void PreviewRecorder::ToolChange(int tool)
{
    const int index = m_tools.IndexOf(tool);
    m_currentToolIndex = index;
    // Naming the same tool again goes on with its list. Coming back to a tool after another one
    // opens a further list, so one tool may own several.
    if (index == m_lastListToolIndex)
        return;
    m_lastListToolIndex = index;
    if (!m_recording)
        return;
    Step s;
    s.type = Step::Type::OpenList;
    s.number = index;
    Post(s);
}

void PreviewRecorder::DrawHomingMoves(int mask)
{
    if (!m_axes || !m_mapping)
        return;
    AxisVector p = m_lastMachinePos;
    for (int i = 0; i < 9; ++i) {
        // Bit i of the mask selects axis i: a mask of 5 homes axes 0 and 2. All selected axes go
        // into one straight segment.
        if (!m_mapping->IsChannelUsed(i) || (mask >> i & 1) == 0)
            continue;
        p[i] = m_axes->Axis[i].HomedPosition(p[i]);
    }
    DrawSegment(m_lastMachinePos, p, LineKind::Feed);
}

// Turns the part's Z up into the view's Y: (1, 2, 3) becomes (1, 3, -2).
PathVertex PreviewRecorder::Vertex(double x, double y, double z) const
{
    PathVertex v;
    v.x = static_cast<float>(x);
    v.y = static_cast<float>(z);
    v.z = static_cast<float>(-y);
    return v;
}

void PreviewRecorder::SetLineNormal(const PathVertex& a, const PathVertex& b, PathVertex& n)
{
    // A segment that rises 3 over 4 along x has u = 4, v = 3, h = 4 and gets the normal (-3, 4,
    // 0), square to (4, 3, 0). Emit passes the same vertex as a and n, which works because only
    // the normal is written.
    const double u = b.x - a.x, v = b.y - a.y, w = b.z - a.z;
    const double h = std::sqrt(u * u + w * w);
    if (h != 0.0) {
        // In the vertical plane of the segment, square to it, pointing up.
        n.SetNormal(-u * v / h, h, -w * v / h);
        m_draw.lastNormal[0] = static_cast<float>(u);
        m_draw.lastNormal[1] = static_cast<float>(w);
    } else {
        // A vertical segment has no level direction of its own, so it faces along the last level
        // travel. If that is zero, SetNormal leaves the normal as it was.
        n.SetNormal(m_draw.lastNormal[0], 0.0, m_draw.lastNormal[1]);
    }
}

void PreviewRecorder::Emit(const AxisVector& from, const AxisVector& to, LineKind kind)
{
    PathList* list = CurrentList();
    // DrawArc tests its points only before the transformation, so for chords this is the first
    // test of the machine coordinates.
    if (!list || !Finite(from) || !Finite(to))
        return;
    if (m_preview) {
        m_preview->drawn.Extend(from);
        m_preview->drawn.Extend(to);
    }
    const DrawState state = SegmentStyle::For(kind, m_draw.violation, m_draw.colour);
    if (kind == LineKind::Foam) {
        // Foam is drawn as two profiles: the X and Y path flat at height 0, and the path of the
        // two wire axes lifted to foamWireLen.
        PathVertex a = Vertex(from[0], from[1], 0.0), b = Vertex(to[0], to[1], 0.0);
        a.SetNormal(m_draw.lastNormal[0], 0.0, m_draw.lastNormal[1]);
        b.CopyNormal(a);
        list->AddSegment(a, b, state);
        const int w1 = m_settings.wireAxis1, w2 = m_settings.wireAxis2;
        // A cutter without both far-end axes has no second profile.
        if (w1 < 0 || w1 > 8 || w2 < 0 || w2 > 8)
            return;
        const float h = static_cast<float>(m_settings.foamWireLen);
        PathVertex c = Vertex(from[w1], from[w2], 0.0), d = Vertex(to[w1], to[w2], 0.0);
        c.y = d.y = h;
        c.CopyNormal(a);
        d.CopyNormal(a);
        list->AddSegment(c, d, state);
        return;
    }
    PathVertex a = Vertex(from[0], from[1], from[2]), b = Vertex(to[0], to[1], to[2]);
    if (state.lit) {
        SetLineNormal(a, b, a);
        b.CopyNormal(a);
    }
    list->AddSegment(a, b, state);
}

// Returns false only when the cut-off left the segment out, which tells AddLine to keep its end
// out of the extents. A move without travel in X, Y or Z gives true with nothing posted.
bool PreviewRecorder::DrawSegment(const AxisVector& from, const AxisVector& to, LineKind kind)
{
    if (!m_recording || SameXyz(from, to))
        return true;
    Step s;
    s.type = Step::Type::Segment;
    s.kind = kind;
    s.feed = m_currentFeed;
    // Cut or not is decided here, in program order, as the segment comes.
    s.flag = !m_cutOff.IsCut(GetLine());
    s.p = from;
    s.q = to;
    Post(s);
    return s.flag;
}

void PreviewRecorder::ApplySegment(const AxisVector& from, const AxisVector& to, LineKind kind, double feed, bool drawn)
{
    m_draw.time.AddSegment(from, to, kind, feed);
    if (drawn)
        Emit(from, to, kind);
}

void PreviewRecorder::PostChord(const AxisVector& from, const AxisVector& to, LineKind kind)
{
    Step s;
    s.type = Step::Type::Chord;
    s.kind = kind;
    s.p = from;
    s.q = to;
    Post(s);
}

void PreviewRecorder::EmitArcStep(const AxisVector& from, const AxisVector& to, LineKind kind)
{
    Emit(from, to, kind);
    // An arc's bulge belongs to the part as much as its end does.
    if (kind != LineKind::Programmed && m_preview && Finite(to))
        m_preview->box.Extend(to);
}

// Draws an arc or helix as chords, stepping in work coordinates and converting each point to
// machine coordinates. True means that it was left out and the caller is to keep its last
// position; an arc dropped by the cut-off gives false.
bool PreviewRecorder::DrawArc(const AxisVector& from, const XyzVector& centre, const AxisVector& to, int plane,
                              bool clockwise, LineKind kind)
{
    // plane is the axis square to the arc: 2 gives a1 = 0 and a2 = 1, while 1 gives 2 and 0.
    const int a1 = (plane + 1) % 3, a2 = (plane + 2) % 3;
    StorePosition(to);
    if (!Finite(from) || !Finite(to) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z))
        return true;
    double angS = 0.0, rS = 0.0, angE = 0.0, r = 0.0;
    Utils::ToPolar(from[a1] - centre[a1], from[a2] - centre[a2], &angS, &rS);
    Utils::ToPolar(to[a1] - centre[a1], to[a2] - centre[a2], &angE, &r);
    const double dh = to[plane] - from[plane];
    // Makes the sweep negative for clockwise and positive otherwise, with equal angles as a full
    // turn. Clockwise from 90 to 0 sweeps -90; the other way from 270 to 90, angS becomes -90 and
    // the sweep is 180.
    if (clockwise) {
        if (angE >= angS)
            angE -= 360.0;
    } else if (angS >= angE) {
        angS -= 360.0;
    }
    const double sweep = angE - angS;
    // Unrolled, a helix is a straight line: an arc length of 3 with a rise of 4 makes 5.
    const double length = std::hypot(std::fabs(sweep) * r * 0.017453292519943295, dh);
    if (m_settings.optFlag && length <= m_settings.optDist)
        return true;
    if (!m_recording)
        return false;
    // The whole arc's time goes in one step ahead of the cut test, so an arc left out still
    // counts; its chords add none.
    Step time;
    time.type = Step::Type::ArcTime;
    time.kind = kind;
    time.value = length;
    time.feed = m_currentFeed;
    Post(time);
    // Asked once for the arc, which is thus drawn or left out whole and counts as one segment in
    // mode 2.
    if (m_cutOff.IsCut(GetLine()))
        return false;
    // A start on the centre has no angle to step from: one chord.
    const int n = rS > 0.0 ? ArcSteps(sweep, r) : 0;
    AxisVector p = from;
    AxisVector last = Turned(WorkToMachine(from));
    if (n > 0) {
        // n counts chords: for a sweep of 90 with n = 3 the loop posts those ending 30 and 60
        // degrees on, and the call after it posts the third.
        const double stepA = sweep / n, stepH = dh / n;
        // The last step ends on the target itself.
        for (int i = 0; i + 1 < n; ++i) {
            angS += stepA;
            double dx = 0.0, dy = 0.0;
            // Points lie on the radius of the end; where the start's radius differs, the first
            // chord takes up the difference.
            Utils::FromPolar(angS, r, &dx, &dy);
            p[a1] = centre[a1] + dx;
            p[a2] = centre[a2] + dy;
            p[plane] += stepH;
            const AxisVector q = Turned(WorkToMachine(p));
            PostChord(last, q, kind);
            last = q;
        }
    }
    PostChord(last, Turned(WorkToMachine(to)), kind);
    return false;
}
