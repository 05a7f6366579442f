#pragma once

// What the operator started outside a program. Jogs and direct moves start only from Idle.
enum class FrameActivity { Idle = 0, Jog = 1, Mdi = 2, Homing = 3, Handwheel = 4 };
