// A generated paste layer of 20,000 draws and 5,000 flashes read, its draws
// merged into pads and the dispenser program written. Goal: under 1 s.
// A copper layer of about 1.6 MB whose traces all join into large areas, read
// and merged. Goal: under 2 s.
#include "import/DispenserWriter.h"
#include "import/GERBER_Parser.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

namespace {

// Short draws in clusters of four that share their ends (pads drawn by
// strokes), spread over a 300 x 200 mm board, then single flashes.
std::string GenerateLayer(int draws, int flashes)
{
    std::string text = "G04 generated*\n%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\n%ADD11R,1.0X0.6*%\nD10*\n";
    std::mt19937 rng(43);
    std::uniform_int_distribution<int> x(0, 300000000), y(0, 200000000), step(100000, 400000);
    const auto xy = [](long long px, long long py) { return "X" + std::to_string(px) + "Y" + std::to_string(py); };
    for (int i = 0; i < draws; i += 4) {
        long long px = x(rng), py = y(rng);
        text += xy(px, py) + "D02*\n";
        for (int k = 0; k < 4; ++k) {
            (k % 2 == 0 ? px : py) += step(rng);
            text += xy(px, py) + "D01*\n";
        }
    }
    text += "D11*\n";
    for (int i = 0; i < flashes; ++i)
        text += xy(x(rng), y(rng)) + "D03*\n";
    return text + "M02*\n";
}

// Traces on a 0.5 mm grid that cross and join: a copper layer where every
// area keeps growing by its neighbours, the worst case of the merge.
std::string GenerateCopper(std::size_t bytes)
{
    std::string text = "G04 generated copper*\n%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.25*%\nD10*\n";
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 599), length(1, 6);
    while (text.size() < bytes) {
        long long px = cell(rng) * 500000LL, py = cell(rng) * 500000LL;
        text += "X" + std::to_string(px) + "Y" + std::to_string(py) + "D02*\n";
        for (int k = 0; k < 4; ++k) {
            (k % 2 == 0 ? px : py) += length(rng) * 500000LL;
            text += "X" + std::to_string(px) + "Y" + std::to_string(py) + "D01*\n";
        }
    }
    return text + "M02*\n";
}

} // namespace

int main()
{
    const std::string copper = GenerateCopper(1600000);
    const auto c0 = std::chrono::steady_clock::now();
    std::istringstream copperIn(copper);
    MessageTally copperMessages;
    GERBER_Parser copperParser(copperMessages);
    copperParser.Parse(copperIn);
    const double copperSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
    std::printf("%-44s %8.3f s  goal 2 s  (%zu pads)\n", "gerber copper layer 1.6 MB", copperSeconds,
                copperParser.Pads().size());

    const std::string layer = GenerateLayer(20000, 5000);
    const auto t0 = std::chrono::steady_clock::now();
    std::istringstream in(layer);
    MessageTally messages;
    GERBER_Parser parser(messages);
    parser.Parse(in);
    const std::string program = DispenserWriter(DispenserSettings(), parser.Apertures()).Program(parser.Pads());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-44s %8.3f s  goal 1 s  (%zu pads, %zu bytes)\n", "gerber 20,000 draws + 5,000 flashes", s,
                parser.Pads().size(), program.size());
    return s < 1.0 && copperSeconds < 2.0 ? 0 : 1;
}
