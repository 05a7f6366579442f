#pragma once

#include <string>
#include <vector>

// The lamp picture as XPM text: 17 x 17 pixels, a grey and light rim, a
// white highlight and the lamp colour, on the menu background colour.
class LedPicture {
public:
    static constexpr int Size = 17;

    // background and colour are HTML colour texts ("#RRGGBB"); only the
    // first 8 characters of colour are used.
    static std::vector<std::string> Lines(const std::string& background, const std::string& colour);
};
