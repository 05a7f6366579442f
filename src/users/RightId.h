#pragma once

// A right id: the group, then up to three positions below it (each 0 to 99).
constexpr int RightId(int group, int a, int b, int c)
{
    return group * 1000000 + a * 10000 + b * 100 + c;
}

// The ids the user manager asks for itself.
namespace Rights {
inline constexpr int Global = RightId(0, 0, 0, 0);
inline constexpr int HighestUnsupported = RightId(0, 99, 99, 99);
inline constexpr int DeleteUser = RightId(12, 1, 0, 0);
inline constexpr int CopyUser = RightId(12, 2, 0, 0);
inline constexpr int ChangePassword = RightId(12, 3, 0, 0);
inline constexpr int EditUser = RightId(12, 4, 0, 0);
} // namespace Rights
