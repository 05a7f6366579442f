#pragma once

// The predefined signal numbers that pin rules of the module kinds refer to.
// Inputs and outputs are separate number spaces.
enum InputSignalNumber : int {
    INPUT_EMERGENCY_STOP = 1,
};

enum OutputSignalNumber : int {
    OUTPUT_PWM = 5,
    OUTPUT_CHARGE_PUMP = 6,
};
