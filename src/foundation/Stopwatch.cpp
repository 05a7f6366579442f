#include "foundation/Stopwatch.h"

void Stopwatch::Start()
{
    stopped = 0;
    startNanos = clock_->NowNanos();
}

void Stopwatch::Stop()
{
    stopped = 1;
    stopNanos = clock_->NowNanos();
}

double Stopwatch::ElapsedMicroseconds()
{
    if (!stopped)
        stopNanos = clock_->NowNanos();
    return static_cast<double>(stopNanos - startNanos) / 1000.0;
}
