#pragma once

#include "foundation/Error_t.h"
#include "interpreter/FrontEnd.h"
#include "motion/ProgramRunner.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// Stands in for the interpreter: starts the program, runs a script of chain
// calls, records the error that ends it and ends the program, as a run does.
class ChainRunner final : public ProgramRunner {
public:
    std::function<void(FrontEnd&)> script;

    bool Run(FrontEnd& stage, MachineState&, const std::string*) override
    {
        ++runs;
        errorCode = 0;
        stage.StartProgram("test");
        try {
            if (script)
                script(stage);
            // The end of a top-level run waits for the machine inside the error handling.
            stage.WaitForMachine();
        } catch (const Error_t& e) {
            errorCode = e.GetCode();
        }
        stage.EndProgram();
        // As the interpreter does at the end of every run that was not cut short by an end line.
        stage.StopProgram();
        m_done.Release();
        return errorCode == 0;
    }
    [[noreturn]] void ThrowError(ErrorCode code) override { throw Error_t(code); }

    void AwaitFinished() { m_done.Await(); }

    std::atomic<int> runs{0};
    std::atomic<int> errorCode{0};

private:
    // A latch the worker opens at the end of each run.
    class Latch {
    public:
        void Release()
        {
            std::lock_guard<std::mutex> lk(m_m);
            ++m_count;
            m_cv.notify_all();
        }
        void Await()
        {
            std::unique_lock<std::mutex> lk(m_m);
            m_cv.wait(lk, [this] { return m_count > m_taken; });
            ++m_taken;
        }

    private:
        std::mutex m_m;
        std::condition_variable m_cv;
        int m_count = 0;
        int m_taken = 0;
    };
    Latch m_done;
};
