#pragma once

#include <string>

// "HH:MM:SS"; the hours run on past a day, a negative time shows as 0.
std::string RunTimeText(long long seconds);
