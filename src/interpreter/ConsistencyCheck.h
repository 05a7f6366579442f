#pragma once

// A failed precondition of the text, state and state-change code: logged, and
// the caller keeps its data sound by itself. Returns ok.
// Some are made per program word: the check that holds costs no call.
bool ReportFailedCheck(const char* where, const char* condition, const char* text);
inline bool ConsistencyCheck(bool ok, const char* where, const char* condition, const char* text = nullptr)
{
    return ok || ReportFailedCheck(where, condition, text);
}
