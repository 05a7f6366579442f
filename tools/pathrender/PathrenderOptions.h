#pragma once

#include <string>
#include <vector>

// The command line of pathrender.
struct PathrenderOptions {
    std::string params;  // parameter folder
    std::string program; // NC program file
    std::string out;     // PNG to write
    int viewMode = 0;    // 0 3-D, 1 top, 2 front, 3 right
    int width = 1280;
    int height = 800;
    int maxLines = 0; // preview line limit; 0 keeps the default

    // Parses argv[1..]; on failure returns false with the reason in error.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};
