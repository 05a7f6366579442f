#pragma once

#include <string>

#include "toolpath/Mat4.h"
#include "toolpath/StlMesh.h"

// The 3-D tool shapes drawn for the tool in use, one per tool type, read
// from STL files modelled for a tool of 6 mm diameter and 65 mm length.
class ToolShapes {
public:
    static constexpr int Count = 18;
    static constexpr int DefaultShape = 17;

    struct Kind {
        const char* file;
        int orientation; // how the file is modelled, see Placement
        bool hasSecond;  // the second solid is a second part
    };
    static const Kind& KindOf(int shape);

    struct Shape {
        StlMesh mesh;
        Mat4 placement; // for the main part (solid 0); the second is drawn unplaced
        bool hasSecond = false;
        bool fellBack = false; // the default shape stands in
        bool empty = true;     // not even the default shape could be read
    };

    // Tip at view y 0, the tool upwards, centred across. The extents are
    // those of the last solid of the file (the second part where there is one).
    static Mat4 Placement(const StlExtents& e, int orientation);

    // Reads shape i from folder; an unreadable or damaged file is logged and
    // replaced by the default shape.
    static Shape Load(const std::string& folder, int shape);
};
