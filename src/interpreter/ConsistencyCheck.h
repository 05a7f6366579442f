#pragma once

// A failed precondition of the text, state and state-change code: logged, and
// the caller keeps its data sound by itself. Returns ok.
bool ConsistencyCheck(bool ok, const char* where, const char* condition, const char* text = nullptr);
