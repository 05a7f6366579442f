#pragma once

// Polled by long operations with their progress. An implementation updates a
// display or serves pending commands and returns 0 to go on, or throws
// Error_t(ErrorCode::UserBreak) to abandon the operation.
class CallBackHook {
public:
    virtual ~CallBackHook() = default;
    virtual int CheckBreak(int progress) = 0;
};
