#pragma once

#include <string>
#include <vector>

// What the operator sets for a paste-dispenser program. Heights are entered
// above the board surface; A travels are in dispenser steps.
struct DispenserSettings {
    double boardHeight = 1.6;
    double needleDiameter = 0.3;
    double dispensingHeight = 0.21; // 0.7 needle diameters
    double travelHeight = 2;
    int dotSize = 20;
    int dotRetract = 0;
    int dotSpeed = 3000;
    int approach = 100;
    int retract = 0;

    // One field of the settings dialog, in the dialog's row order.
    struct Field {
        const char* label;
        const char* name; // window name of the text field
        int decimals;     // shown decimals; -1 for a whole number
        double DispenserSettings::*real;
        int DispenserSettings::*whole;
        // The range the dialog's field takes.
        double minimum;
        double maximum;
    };
    static const std::vector<Field>& Fields();

    // The field's value as text with the given decimal separator.
    std::string Text(const Field& field, char decimalSeparator) const;
    // The label of the first field out of range; empty when all are usable.
    // The needle, dot size and dot speed must be above 0 and the needle must
    // dispense below the travel height without touching the board.
    std::string InvalidField() const;
};
