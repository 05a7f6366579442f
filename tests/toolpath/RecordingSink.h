/*
 * Test double for the renderer: calls store their arguments or bump counters, and the test reads
 * the public fields afterwards. BeginFrame empties the lists of the frame before, so draws, mesh
 * draws, line draws and notices describe the latest frame, while uploads and layer counters add up
 * over the sink's life. Line lists and meshes draw their handles from one shared counter. Two
 * switches, keepsLayer and fillsInParts, decide whether the sink accepts a static layer and lists
 * filled piece by piece.
 */
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "toolpath/RenderSink.h"
#include "toolpath/TrailMirror.h"

// A sink that notes what a frame asks for instead of drawing it.
class RecordingSink : public RenderSink {
public:
    struct Draw {
        int handle;
        PathRun run;
        int material;
    };

    void MakeCurrent() override { ++current; }
    void PresentEmpty(int, int) override { ++emptyFrames; }
    // Resources outlive the frame: uploaded, live, meshes and layerDraws stay, so a test can
    // compare uploads across frames. markerScale also keeps its old value when the new frame draws
    // no marker.
    void BeginFrame(int, int, const Mat4& p, const LightSet& set) override
    {
        projection = p;
        lights = set.preview;
        lightSet = set;
        draws.clear();
        trailDraws.clear();
        markers = 0;
        notices.clear();
        meshDraws.clear();
        lineDraws.clear();
    }
    void SetModelView(const Mat4& m) override { modelView = m; }
    int UploadLines(const std::vector<PathVertex>& v) override
    {
        uploaded.push_back(v.size());
        live.push_back(next);
        return next++;
    }
    void ReleaseLines(int handle) override { std::erase(live, handle); }
    // Handles start at 1, so 0 can stand for a refusal. On success the promised size is noted here
    // and FillLines counts towards it.
    int CreateLines(size_t vertices) override
    {
        if (!fillsInParts)
            return 0;
        sizes[next] = vertices;
        filledOf[next] = 0;
        live.push_back(next);
        return next++;
    }
    void FillLines(int handle, size_t, const PathVertex*, size_t count) override
    {
        filledOf[handle] += count;
        filled += count;
    }
    void DrawRun(int handle, const PathRun& run, int material) override
    {
        draws.push_back({handle, run, material});
        // The flag adds 0 or 1, so this counts the draws made between opening and ending the
        // layer.
        drawsInLayer += inLayer;
        if (inLayer)
            layerDraws.push_back({handle, run, material});
        const auto size = sizes.find(handle);
        // Counts draws of a list that is not yet complete: 600 of 1000 vertices filled adds one,
        // 1000 of 1000 adds none. Handles from UploadLines have no entry in sizes, and the end
        // test before the dereference leaves them out.
        drawsBeforeFilled += size != sizes.end() && filledOf[handle] < size->second;
    }
    void UploadTrail(const TrailMirror& t) override
    {
        for (const auto& s : t.Dirty())
            trailUploaded += s.count;
        fullTrailUploads += t.NeedsFullUpload();
    }
    void DrawTrail(int first, int count) override { trailDraws.push_back({first, count}); }
    int UploadMesh(const std::vector<MeshVertex>& t) override
    {
        meshes[next] = t;
        return next++;
    }
    void ReleaseMesh(int handle) override { meshes.erase(handle); }
    // The matrix is copied at the moment of the draw, so a later SetModelView does not change what
    // was recorded.
    void DrawMesh(int handle, int material) override { meshDraws.push_back({handle, material, modelView}); }
    void DrawMeshOnTop(int handle, int material) override { meshDraws.push_back({handle, material, modelView, true}); }
    void DrawLines(const std::vector<float>& pairs, const float rgb[3]) override
    {
        lineDraws.push_back({pairs, {rgb[0], rgb[1], rgb[2]}});
    }
    void DrawToolMarker(const float*, float scale) override
    {
        ++markers;
        markerScale = scale;
    }
    void DrawNotice(const std::string& text) override { notices.push_back(text); }
    void Present() override { ++frames; }
    bool BeginStaticLayer() override
    {
        inLayer = keepsLayer;
        layerBuilds += keepsLayer;
        return keepsLayer;
    }
    bool ResumeStaticLayer() override
    {
        // Resuming needs a layer begun earlier; before the first BeginStaticLayer that succeeds,
        // it fails even with keepsLayer on.
        inLayer = keepsLayer && layerBuilds > 0;
        return inLayer;
    }
    void EndStaticLayer() override { inLayer = false; }
    bool DrawStaticLayer() override
    {
        if (!keepsLayer || layerBuilds == 0)
            return false;
        ++layerShows;
        // Adds the trail draws already made in this frame, so the sum stays 0 as long as the layer
        // is shown before the trail.
        trailDrawsBeforeLayer += static_cast<int>(trailDraws.size());
        return true;
    }
    float ReadDepth(int x, int y) override
    {
        depthReads.push_back({x, y});
        return depth;
    }

    int current = 0, emptyFrames = 0, frames = 0, markers = 0;
    int next = 1;
    std::vector<size_t> uploaded;
    std::vector<int> live;
    std::vector<Draw> draws;
    std::vector<TrailMirror::Span> trailDraws;
    struct MeshDraw {
        int handle, material;
        Mat4 modelView;
        bool onTop = false;
    };
    struct LineDraw {
        std::vector<float> pairs;
        std::array<float, 3> rgb;
    };
    std::map<int, std::vector<MeshVertex>> meshes; // uploaded and not released
    std::vector<MeshDraw> meshDraws;
    std::vector<LineDraw> lineDraws;
    std::vector<std::string> notices; // of the last frame
    float markerScale = 0;
    std::vector<std::array<int, 2>> depthReads;
    float depth = 1.0f; // what ReadDepth answers
    int trailUploaded = 0, fullTrailUploads = 0;
    // Off by default: the frame then draws everything directly.
    bool keepsLayer = false, inLayer = false;
    int layerBuilds = 0, layerShows = 0, drawsInLayer = 0, trailDrawsBeforeLayer = 0;
    // Off by default: lists are uploaded whole.
    bool fillsInParts = false;
    std::map<int, size_t> sizes, filledOf; // of lists made to be filled in parts
    size_t filled = 0;
    int drawsBeforeFilled = 0;
    std::vector<Draw> layerDraws; // every draw into the kept image, across frames
    Mat4 projection, modelView;
    bool lights = false; // the preview's lights
    LightSet lightSet;
};
