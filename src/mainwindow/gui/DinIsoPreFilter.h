#pragma once

#include <functional>
#include <string>

class wxWindow;

// The DIN/ISO pre-filter of a program load: a program exported for this
// controller by the CAM system is converted (after the operator chose how its
// F and S words are rewritten) and the converted copy is loaded instead.
class DinIsoPreFilter {
public:
    // warn receives the reason when a conversion failed and the original is loaded.
    static std::string FileToLoad(wxWindow* parent, const std::string& path,
                                  const std::function<void(const std::string&)>& warn);
};
