#pragma once

#include "foundation/ErrorCode.h"

#include <cstdint>
#include <string>

class FrontEnd;
class MachineState;

// What a back-end runs on its worker thread for the run command: the loaded
// program or one MDI text, interpreted into the back-end as chain head. The
// interpreter side implements it; the back-end only starts runs and breaks them.
class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;

    // Runs the loaded program (mdiText null) or the MDI text into stage, bound
    // to state. Catches the run's own errors; returns false when the run
    // recorded an error (the user break included).
    virtual bool Run(FrontEnd& stage, MachineState& state, const std::string* mdiText) = 0;
    // Raises an error of the machine (the user break, a soft-limit
    // error ...) through the running interpreter, so that the run records it
    // at its line. Called from inside Run only.
    [[noreturn]] virtual void ThrowError(ErrorCode code) = 0;
    // The code of the error the run recorded so far, 0 for none. Called from
    // inside Run only.
    virtual int32_t RecordedError() const { return 0; }
};
