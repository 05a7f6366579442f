#pragma once

#include "import/DispenserSettings.h"
#include "import/GerberRecords.h"
#include "import/ProgramBudget.h"

#include <cstdint>

#include <string>
#include <vector>

// Writes the paste-dispenser program for a pad list: every pad is covered by
// a grid of dots 1.5 needle diameters apart. Z lowers the needle for each dot,
// the A axis drives the dispenser (its position kept near 0), output 3 sets
// the dispenser's direction and output 8 the compressed air. Lines end in
// CR LF, numbers use "." whatever the locale, and the two comments with
// umlauts are ISO 8859-1.
class DispenserWriter {
public:
    DispenserWriter(const DispenserSettings& settings, const std::vector<GerberAperture>& apertures);

    std::string Program(const std::vector<GerberPad>& pads);
    // The same within budget: false, with text empty, when the program would
    // grow beyond it or its report stopped the writing.
    bool Program(const std::vector<GerberPad>& pads, ProgramBudget& budget, std::string& text);
    // The program in a new file renamed over path; false with the reason.
    [[nodiscard]] static bool WriteFile(const std::string& path, const std::string& text, std::string& error);

private:
    bool Program(const std::vector<GerberPad>& pads, std::string& text);
    void Line(const std::string& text);
    void Dot();
    // False when the budget ended the writing.
    bool DispensePad(unsigned aperture);
    void SetDirection(bool on);
    // Moves the running A value by amount towards 0.
    void StepA(int amount);

    DispenserSettings m_settings;
    const std::vector<GerberAperture>& m_apertures;
    double m_dispenseZ;
    double m_travelZ;
    std::string m_out;
    int m_a = 0;
    bool m_direction = false;
    ProgramBudget* m_budget = nullptr;
    // Where the writing is, for the budget's report: pads done, in
    // thousandths of a pad.
    std::uint64_t m_done = 0, m_total = 0;
};
