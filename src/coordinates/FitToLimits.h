#pragma once

// Clamps *value into [min, max]. With min > max the check reports it and the
// value ends up at max; a NaN value stays NaN.
void FitToLimits(double min, double* value, double max);
