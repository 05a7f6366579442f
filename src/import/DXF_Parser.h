#pragma once

#include "import/DxfImportContext.h"
#include "import/DxfPlacement.h"
#include "import/DxfTextCheck.h"
#include "import/Importer.h"
#include "postprocessor/PostProcessor.h"

#include <dxflib/dl_creationadapter.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The DXF importer: reads a drawing through dxflib into its post processor,
// places block contents at every INSERT, and writes <drawing>.nc.
class DXF_Parser : public DL_CreationAdapter, public Importer {
public:
    explicit DXF_Parser(const std::string& path, DxfImportContext context = DxfImportContext());
    ~DXF_Parser() override;

    int CheckFile() override;
    bool Import(void* parent) override;
    std::string GetOutputFileName() const override { return m_path; }
    // Why the drawing was refused: cut short, a line too long, nothing to cut.
    const std::string& LastError() const override { return m_error; }

    bool ReadDxf(const std::string& path);
    // Reads a whole drawing text; also the fuzzing entry.
    bool ReadDxf(std::istream& in);

    PostProcessor& GetPostProcessor() { return m_postProcessor; }
    // Entities left out, by kind ("ELLIPSE", "SPLINE", "paper space", ...).
    const std::map<std::string, int>& Skipped() const { return m_skipped; }
    std::string SkippedText() const;

    void addLayer(const DL_LayerData& data) override;
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;
    void addPoint(const DL_PointData& data) override;
    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void endSequence() override;
    void addInsert(const DL_InsertData& data) override;

    void addXLine(const DL_XLineData&) override { Skip("XLINE"); }
    void addRay(const DL_RayData&) override { Skip("RAY"); }
    void addEllipse(const DL_EllipseData&) override { Skip("ELLIPSE"); }
    void addSpline(const DL_SplineData&) override { Skip("SPLINE"); }
    void addTrace(const DL_TraceData&) override { Skip("TRACE"); }
    void add3dFace(const DL_3dFaceData&) override { Skip("3DFACE"); }
    void addSolid(const DL_SolidData&) override { Skip("SOLID"); }
    void addMText(const DL_MTextData&) override { Skip("MTEXT"); }
    void addText(const DL_TextData&) override { Skip("TEXT"); }
    void addArcAlignedText(const DL_ArcAlignedTextData&) override { Skip("ARCALIGNEDTEXT"); }
    void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { Skip("DIMENSION"); }
    void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { Skip("DIMENSION"); }
    void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { Skip("DIMENSION"); }
    void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override { Skip("DIMENSION"); }
    void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override { Skip("DIMENSION"); }
    void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override { Skip("DIMENSION"); }
    void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override { Skip("DIMENSION"); }
    void addLeader(const DL_LeaderData&) override { Skip("LEADER"); }
    void addHatch(const DL_HatchData&) override { Skip("HATCH"); }
    void addImage(const DL_ImageData&) override { Skip("IMAGE"); }

private:
    struct Polyline {
        DL_PolylineData data{0, 0, 0, 0};
        std::vector<DL_VertexData> vertices;
    };
    using Shape = std::variant<DL_PointData, DL_LineData, DL_ArcData, DL_CircleData, Polyline, DL_InsertData>;
    struct Entity {
        Shape shape;
        std::string layer, linetype;
        int colour = 0;
        // Polyline vertices in mirrored object coordinates.
        bool mirrorVertices = false;
    };
    struct Block {
        double bx = 0, by = 0;
        std::vector<Entity> entities;
    };

    void Skip(const std::string& kind);
    // Counts an entity; throws to stop the library when the reading is cancelled.
    void Tick();
    // How far through the text the reading is, 0..100.
    int ReadPercent() const;
    // Paper-space entities and the contents of paper-space blocks are not cut.
    bool InPaperSpace();
    // Adds an entity read from the file: kept aside inside a block, drawn otherwise.
    void Take(Shape shape);
    void FlushPolyline();
    void Emit(const Entity& e, const DxfPlacement& place, int depth);
    // How many entities Emit visits for e at depth, through every level of
    // the blocks it inserts, counted without placing them (saturates).
    std::uint64_t Placed(const Entity& e, int depth);
    // Object coordinates with a downward extrusion are mirrored in X.
    DxfPlacement ObjectPlacement();

    PostProcessor m_postProcessor;
    DxfImportContext m_context;
    std::string m_path;
    bool m_parsed = false;
    std::map<std::string, Block> m_blocks;
    // The elements a block gives at a depth, as Placed counted them.
    std::map<std::pair<const Block*, int>, std::uint64_t> m_placedCounts;
    // Entities placed so far, and the most whose program the write takes.
    std::uint64_t m_emitted = 0;
    std::uint64_t m_emitLimit = 0;
    // Why the reading stopped before the blocks were placed.
    std::string m_refusal;
    Block* m_currentBlock = nullptr;
    bool m_paperBlock = false;
    // A model-space polyline collects its vertices until its sequence ends.
    std::unique_ptr<Entity> m_pendingPolyline;
    // The polyline that takes vertices: the pending one or the last in a block.
    Entity* m_openPolyline = nullptr;
    std::map<std::string, int> m_skipped;
    long m_entities = 0;
    bool m_cancelled = false;
    std::string m_error;
    bool m_looksLikeDxf = false;
    const DxfTextCheck::Stream* m_reading = nullptr;
    std::size_t m_readingSize = 0;
};
