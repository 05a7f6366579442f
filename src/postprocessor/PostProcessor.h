#pragma once

#include "foundation/XyzVector.h"
#include "parameters/ToolRecord.h"
#include "postprocessor/NcTravelCheck.h"
#include "postprocessor/PieceList.h"
#include "postprocessor/ProgramName.h"
#include "postprocessor/SegmentEndIndex.h"
#include "postprocessor/SmartWopTool.h"
#include "postprocessor/WriterEntities.h"

#include <dxflib/dl_entities.h>

#include <cfloat>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CallBackHook;
class ToolTable;

// Collects imported geometry by layer, chains it into segments and writes
// it as a G-code program.
class PostProcessor : public WriterEntities {
public:
    enum ElementKind { ELEM_LINE = 0, ELEM_ARC = 1, ELEM_CIRCLE = 2, ELEM_POLYLINE = 3, ELEM_POLYARC = 4 };
    enum OffsetMode { OFFSET_AS_FILE = 0, OFFSET_LOWER_LEFT = 1, OFFSET_CENTRE = 2 };

    struct tPoint {
        double x = 0, y = 0, z = 0;
        double bulge = 0;
        tPoint() = default;
        tPoint(double x_, double y_, double z_, double b = 0) : x(x_), y(y_), z(z_), bulge(b) {}
        bool operator==(const tPoint& o) const { return x == o.x && y == o.y && z == o.z; }
    };

    struct tDrillPoint {
        double x = 0, y = 0, z = 0;
        int colour = 0;
    };

    // Every piece of a large drawing is one of these: the small fields go
    // together so that none pads a double.
    struct tElement {
        int m_kind = ELEM_LINE;
        bool m_clockwise = false;
        double m_startAngle = 0, m_endAngle = 0, m_sweep = 0, m_radius = 0;
        tPoint m_start, m_end, m_centre;
    };

    // A segment's own cutting values, set in the segment editor.
    struct tOwnValues {
        double m_power = 0, m_zDepth = 0, m_feed = 0;
        int m_tool = 0;
    };

    // Holds own values only for a segment that was given some: a large
    // drawing has millions of segments and none of them has any.
    class tOwnSlot {
    public:
        tOwnSlot() = default;
        tOwnSlot(const tOwnSlot& o) : m_values(o.m_values ? std::make_unique<tOwnValues>(*o.m_values) : nullptr) {}
        tOwnSlot(tOwnSlot&&) noexcept = default;
        tOwnSlot& operator=(const tOwnSlot& o)
        {
            if (this != &o)
                m_values = o.m_values ? std::make_unique<tOwnValues>(*o.m_values) : nullptr;
            return *this;
        }
        tOwnSlot& operator=(tOwnSlot&&) noexcept = default;
        ~tOwnSlot() = default;
        const tOwnValues& Get() const
        {
            static const tOwnValues none;
            return m_values ? *m_values : none;
        }
        tOwnValues& Edit()
        {
            if (!m_values)
                m_values = std::make_unique<tOwnValues>();
            return *m_values;
        }

    private:
        std::unique_ptr<tOwnValues> m_values;
    };

    struct tSegment {
        PieceList<tElement> m_elements;
        int m_layer = 0;
        bool m_closed = false;
        bool m_enabled = true;
        bool m_ownValues = false;
        // The own values (all zero until set); EditOwn makes room for them.
        const tOwnValues& Own() const { return m_own.Get(); }
        tOwnValues& EditOwn() { return m_own.Edit(); }

    private:
        tOwnSlot m_own;
    };

    // Grows in blocks: a large drawing's segments are never copied whole.
    using tSegmentList = std::deque<tSegment>;

    struct tExtents {
        tPoint min, max, size, scaledMin, scaledMax, scaledSize;
        tExtents() { Reset(); }
        void Reset();
    };

    struct tLayerParams {
        int m_reserved = 0;
        bool m_enabled = true;
        int m_colour = 0;
        std::string m_name;
        double m_spindleSpeed = 0;
        int m_tool = 0;
        double m_zDepth = 0, m_topOfMaterial = 0, m_zSafe = 0, m_zFeed = 0, m_xyFeed = 0;
        double m_drillDepth = 0, m_drillRetract = 0, m_drillDwell = 0, m_drillPeck = 0;
        int m_drillCycle = 0;
        bool m_drillToPointZ = false;
        double m_drillFeed = 0;
        int m_drillTool = 0;
        bool m_3d = false;
        bool m_clamex = false;
        double m_clamexValue = 0;
        bool m_drillLayer = false;
    };

    struct tLayer {
        tLayerParams m_params;
        tExtents m_extents;
        tSegmentList m_segments;
        std::vector<tDrillPoint> m_points;
    };

    struct tSettings {
        bool m_arcCentreAbsolute = false;
        bool m_constVelocity = true;
        bool m_laserMode = false;
        double m_topOfMaterial = 0;
        double m_maxTopOfMaterial = 0;
        double m_zSafe = 0;
        int m_laserPower = 0;
        bool m_lineNumbers = true;
        int m_offsetMode = OFFSET_AS_FILE;
        bool m_comments = false;
        double m_drillInfeed = 0;
        double m_toolChangeHeight = 0;
        double m_passInfeed = 0;
        double m_toolDiameter = 0;
        double m_xyFeed = 0, m_zFeed = 0, m_spindleSpeed = 0;
        double m_rampAngle = 0;
        double m_tolerance = 0.01;
        double m_scale = 1.0;
        bool m_modalG = false;
        std::string m_progStart, m_progEnd;
        // The machine's Z travel; a program that leaves it is not written.
        std::optional<ZTravel> m_zTravel;
        bool m_swGlobalApplied = false, m_swDrillValid = false, m_swFeedValid = false, m_swThicknessSeen = false;
    };

    // Last values written, for leaving out repeated words.
    struct tWriterState {
        enum Value { F, Speed, M15R, M14Q, M14P, X, Y, Z, I, K, Count };
        std::string lastG;
        double values[Count];
        int tool = 0;
        int counter = 0;
        tWriterState() { Reset(); }
        void Reset();
    };

    class tPolyLine {
    public:
        tPolyLine() { Init(); }
        void Init();
        void Start(bool closed);
        void Add(const tPoint& vertex);
        void Stopp();
        bool IsClosed() const { return m_closed; }
        bool IsStarted() const { return m_started; }

        std::vector<tPoint> m_vertices;
        int m_colour = -1;
        int m_layer = -1;
        bool m_closed = false;
        bool m_started = false;
    };

    // What a join search found.
    struct JoinResult {
        bool found = false;
        int segment = -1;
        bool atBegin = false;
        bool reverse = false;
    };

    // tools: the machine's tool table for SmartWOP tool checks (may be null).
    explicit PostProcessor(const ToolTable* tools = nullptr);
    ~PostProcessor() override;
    PostProcessor(const PostProcessor&) = delete;
    PostProcessor& operator=(const PostProcessor&) = delete;

    // Polled during intake and writing; its CheckBreak may throw to stop.
    void BindProgress(CallBackHook* hook) { m_progress = hook; }
    // Looks up operator texts of the written program in the language catalogue.
    void BindTranslator(std::function<std::string(const std::string&)> translate)
    {
        m_translate = std::move(translate);
    }
    // Opens the segment editor; registered by the import GUI.
    void BindSegmentDialog(std::function<void(void* parent, PostProcessor&)> dialog)
    {
        m_segmentDialog = std::move(dialog);
    }

    // Intake.
    void PP_SmartWOP(const DL_LayerData& layer, int colour, const std::string& text);
    void GCaddBlock(const std::string& name);
    void GCendBlock();
    void GCaddPoint(const DL_PointData& point, const std::string& layer, int colour);
    void GCaddLine(const DL_LineData& line, const std::string& layer);
    void GCaddArc(const DL_ArcData& arc, const std::string& layer, bool clockwise);
    void GCaddCircle(const DL_CircleData& circle, const std::string& layer);
    void GCaddPolyline(const DL_PolylineData& polyline, const std::string& layer, bool closed, int colour);
    void GCaddVertex(const DL_VertexData& vertex);
    void GCendSequence();
    void GCaddText(const DL_TextData& text, const std::string& layer);
    void CloseOpenPolyline() { PPclose(); }
    int GetLayerIndex(const std::string& name);

    // Preparation and inspection.
    void PPClear();
    void OptimizeAllSegments();
    bool OptimizeLayerSegments(int layer);
    bool FindNextOpenSegment(int layer, int& index, tPoint& begin, tPoint& end) const;
    void ReverseSegment(int layer, int segment, tPoint& begin, tPoint& end);
    void CalcExtents();
    bool ShowSegmentDialog(void* parent, PostProcessor& edit);
    bool IsEmpty() const { return m_layers.empty(); }
    // Whether a switched-on layer holds anything to cut or drill.
    bool HasGeometry() const;
    void SetSmartWopMode(bool on) { m_smartWopMode = on; }
    void SetSmartWopMultiToolMode(bool on) { m_smartWopMultiTool = on; }
    void SetHorseshoeMode(bool on) { m_horseshoeMode = on; }
    void SetTangentialMode(bool on) { m_tangentialKnife = on; }
    bool IsTangentialMode() const { return m_tangentialKnife; }
    // Drops the chaining index; call after editing segment lists directly.
    void InvalidateChainIndex() { m_chainIndex.clear(); }

    // Told as the program grows: its bytes so far and how many of the total
    // pieces are written; false stops the writing.
    using WriteReport = std::function<bool(std::uint64_t bytes, std::uint64_t done, std::uint64_t total)>;
    // Writes the program of the drawing at sourcePath to ProgramPath(sourcePath).
    // On failure returns false with the reason in LastWriteError(); the old
    // file stays whole.
    [[nodiscard]] bool WriteNcFile(const std::string& sourcePath, bool append, long firstLine,
                                   const WriteReport& report = {});
    const std::string& LastWriteError() const { return m_writeError; }
    // Where the program goes: the path set, else beside the drawing, its name
    // with ".nc" added.
    std::string ProgramPath(const std::string& sourcePath) const
    {
        return m_programPath.empty() ? ProgramName::For(sourcePath) : m_programPath;
    }
    void SetProgramPath(std::string path) { m_programPath = std::move(path); }
    // Layers left out of the last write because their tool was not found.
    const std::vector<std::string>& ToolAssignmentErrors() const { return m_toolErrors; }

    // SmartWOP.
    static bool ReadSmartWopValue(const std::string& text, const std::string& key, double& out);
    bool FindMachineTool(int toolNumber, ToolRecord& record) const;
    bool AssignSmartWopTools(std::string& errorText);
    bool LoadSmartWopTool(int toolNumber);

    // Approach move: fills m_splitElements for segment seg.
    bool MakeAnfahrt(tSegment& seg, double passStep, double rampLength, double& reachedDepth, double& pathLength);

    // Helpers.
    bool PointsEqual(const tPoint& a, const tPoint& b) const;
    JoinResult FindJoinSegment(int layer, const tPoint& start, const tPoint& end);
    void UpdateLayerExtents(int layer, const tPoint& p);
    double CutDecimals(double value) const;
    static XyzVector ToXyzVector(const tPoint& p) { return XyzVector(p.x, p.y, p.z); }
    static tPoint ToPoint(const XyzVector& v) { return tPoint(v.x, v.y, v.z, 0); }
    static void SwapElementEnds(tElement& e);
    static void BulgeToArc(tElement& e);

    tSettings m_settings;
    std::vector<SmartWopTool> m_smartWopTools;
    tExtents m_extents;
    bool m_hasDepth = false;
    bool m_hasPoints = false;
    std::vector<tLayer> m_layers;
    std::string m_errorText;
    bool m_smartWopMode = false;
    bool m_smartWopOption = true;
    bool m_smartWopMultiTool = false;
    bool m_horseshoeMode = false;
    bool m_tangentialKnife = false;
    tWriterState m_writerState;
    std::vector<tElement> m_splitElements;
    int m_segmentCount = 0;
    tPolyLine m_polyline;
    XyzVector m_zeroOffset;

private:
    friend class NcProgramWriter;

    void PPclose();
    int AddLayer(const std::string& name);
    void AddNewSegment(int layer, const tElement& e, bool closed);
    void AttachElement(int layer, const JoinResult& join, const tElement& e);
    SegmentEndIndex& ChainIndex(int layer);
    void Progress(int value);
    void IntakeTick();
    std::string Translate(const std::string& english) const;
    void SmartWopNameGrammar(int layer, const std::string& name, const std::string& rawName);
    void SmartWopTextGrammar(int layer, const std::string& text);
    void SmartWopToolDefinition(const std::string& text, bool nameGrammar);
    void SmartWopGlobalFill(tLayerParams& p) const;
    double ClamexValue(const std::string& upper, std::size_t prefixLength) const;

    const ToolTable* m_tools = nullptr;
    CallBackHook* m_progress = nullptr;
    std::function<void(void*, PostProcessor&)> m_segmentDialog;
    std::function<std::string(const std::string&)> m_translate;
    unsigned m_intakeCount = 0;
    std::vector<SegmentEndIndex> m_chainIndex;
    // Kept between join searches: one per drawn piece.
    std::vector<int> m_joinCandidates;
    std::string m_writeError;
    std::string m_programPath;
    std::vector<std::string> m_toolErrors;
};

extern template class PieceList<PostProcessor::tElement>;
