#pragma once

class wxImageList;

// A new 16x16 image list of the 21 tool-type icons (ToolTypeImageIndex
// picks one per type); the caller owns it.
wxImageList* CreateToolTypeImageList();
