#pragma once

// The settings a recording reads, taken once so a recording on a worker
// sees one consistent set.
struct PreviewSettings {
    bool optFlag = false; // short-move filter on
    double optDist = 0.0; // moves not longer than this are not drawn
    int machineType = 0;  // machine kind 0..6
    double defaultFeed = 0.0;
    double maxS = 0.0;             // spindle speed of full engraving green
    int previewMaxLines = 1000000; // cut-off limit, program lines
    int previewCutMode = 0;        // 0 cut at end, 1 cut out middle, 2 interleaved
    double foamWireLen = 0.0;
    int wireAxis1 = 3; // channels of the far wire end, -1 when missing
    int wireAxis2 = 4;
    // The paths of this tool take their Z from the A axis (a model's tool).
    bool modelToolMode = false;
    int modelTool = 0;

    // From the GUI settings record and the general settings.
    static PreviewSettings FromCurrent();
};
