#pragma once

#include "import/Importer.h"
#include "postprocessor/PostProcessor.h"

#include <dxflib/dl_creationadapter.h>

#include <iosfwd>
#include <string>

class ImportNotifier;
class ToolTable;

// Imports drawings whose machining values are written into the layer names
// (marker line "SMARTWOP") or into texts on the layers ("DODIZOR-SMARTWOP"),
// without a dialog: values come from the drawing and the machine's tools.
class SmartWOP_Parser : public DL_CreationAdapter, public Importer {
public:
    SmartWOP_Parser(const std::string& path, ImportNotifier& notifier, const ToolTable* tools = nullptr);
    ~SmartWOP_Parser() override;

    // 100 for a drawing with a marker line (and sets the mode), else 0.
    int CheckFile() override;
    bool Import(void* parent) override;
    // The NC file after a successful import; the drawing before.
    std::string GetOutputFileName() const override { return m_path; }

    bool IsSmartWopMode() const { return m_smartWopMode; }
    bool IsMultiToolMode() const { return m_multiTool; }
    PostProcessor& GetPostProcessor() { return m_postProcessor; }

    bool FileContains(const std::string& path, const std::string& marker);
    bool ReadDxf(const std::string& path, std::string& error);
    // Reads a whole drawing text; also the fuzzing entry.
    bool ReadDxf(std::istream& in, std::string& error);

    void addLayer(const DL_LayerData& data) override;
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;
    void addPoint(const DL_PointData& data) override;
    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void addText(const DL_TextData& data) override;
    void endSequence() override;

private:
    std::string Layer();

    PostProcessor m_postProcessor;
    ImportNotifier& m_notifier;
    std::string m_path;
    bool m_smartWopMode = false;
    bool m_multiTool = false;
};
