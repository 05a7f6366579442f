#pragma once

// Every hot-key source is reduced to these two before an action runs.
enum class KeyPhase { Pressed, Released };
