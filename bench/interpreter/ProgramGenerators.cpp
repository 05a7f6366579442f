/*
 * Writes synthetic G-code programs for benchmarks and returns, with each, how many lines it has
 * and how many a run executes. Each generator opens its file, writes the text and passes the
 * result to Finish, which alone sets the byte count. The line counts are worked out from the
 * argument, not counted while writing, so they must change together with the text.
 */
#include "ProgramGenerators.h"

#include <cstdio>
#include <memory>

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

GeneratedProgram Finish(GeneratedProgram g, File& f)
{
    // Both calls need the open stream, so they come before the close. The value ftell gives on
    // failure, -1, is also the mark of an unwritten file.
    const bool ok = std::ferror(f.get()) == 0;
    const long size = std::ftell(f.get());
    // Buffered text may reach the disk only here, so a full disk can first show up in fclose.
    // release() keeps the deleter from closing the stream a second time.
    if (std::fclose(f.release()) != 0 || !ok)
        return g;
    g.bytes = size;
    return g;
}

} // namespace

GeneratedProgram MakeSurfacing(const std::string& path, int64_t moves)
{
    GeneratedProgram g{"surfacing", path};
    File f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        return g;
    std::fputs("%\nG0 X0 Y0 Z0\nG1 F1200\n", f.get());
    // 400 points a row, rows 0.25 apart, stepping down 0.05 every 200 rows.
    for (int64_t i = 0; i < moves; ++i) {
        const int64_t row = i / 400, col = i % 400;
        // Odd rows run backwards, so a row starts at the X where the last one ended: moves 399 and
        // 400 are both at X249.375.
        const double x = (row % 2 == 0 ? col : 399 - col) * 0.625;
        const double y = static_cast<double>(row % 800) * 0.25;
        const double z = -0.05 * static_cast<double>(row / 200 % 40) - 0.125;
        std::fprintf(f.get(), "G1 X%.3f Y%.3f Z%.3f\n", x, y, z);
    }
    std::fputs("M30\n", f.get());
    g.lines = moves + 4;
    g.executedLines = moves + 3;
    return Finish(g, f);
}

GeneratedProgram MakeArcs(const std::string& path, int64_t arcs)
{
    GeneratedProgram g{"arcs", path};
    File f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        return g;
    std::fputs("%\nG0 X10 Y10 Z0\nG1 F1000\n", f.get());
    // Half circles out from X10 and back, radius 1 to 1.875 in eighths, so
    // that start and end radius agree exactly in binary.
    for (int64_t i = 0; i < arcs; ++i) {
        // i / 2 gives both arcs of a pair the same radius: arcs 2 and 3 use 1.125, going out to
        // X12.250 and back to X10.
        const double r = 1.0 + static_cast<double>(i / 2 % 8) * 0.125;
        if (i % 2 == 0)
            std::fprintf(f.get(), "G2 X%.3f Y10.000 I%.3f J0.000\n", 10.0 + 2 * r, r);
        else
            std::fprintf(f.get(), "G3 X10.000 Y10.000 I%.3f J0.000\n", -r);
    }
    std::fputs("M30\n", f.get());
    g.lines = arcs + 4;
    g.executedLines = arcs + 3;
    return Finish(g, f);
}

GeneratedProgram MakeMixed(const std::string& path, int64_t blocks)
{
    GeneratedProgram g{"mixed", path};
    File f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        return g;
    std::fputs("%\nG21 G90 G0 X10 Y10 Z0\n", f.get());
    // Each block starts and ends at X10 Y10; Z steps down and back up, an
    // arc pair turns round (20, 12), and one move runs in inches.
    for (int64_t i = 0; i < blocks; ++i) {
        const double z = -0.5 - static_cast<double>(i % 20) * 0.25;
        // 0.3937 inches is 10 mm; the G21 on the next line restores millimetres for the following
        // block.
        std::fprintf(f.get(),
                     "(block %lld)\n"
                     "G0 X10 Y10 Z%.3f\n"
                     "M3 S%d\n"
                     "G1 X20 Y10 F%d\n"
                     "G2 X22 Y12 I0 J2\n"
                     "G3 X20 Y14 I-2 J0\n"
                     "G1 X10 Y14 F1200 S9000\n"
                     "G20 G1 X0.3937 Y0.3937 F40\n"
                     "G21 G0 Z0\n"
                     "M5\n",
                     static_cast<long long>(i), z, 8000 + static_cast<int>(i % 8) * 500,
                     600 + static_cast<int>(i % 5) * 100);
    }
    std::fputs("M30\n", f.get());
    g.lines = blocks * 10 + 3;
    g.executedLines = blocks * 10 + 2;
    return Finish(g, f);
}

GeneratedProgram MakeExpressionLoop(const std::string& path, int64_t passes)
{
    GeneratedProgram g{"exprloop", path};
    File f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        return g;
    // #2 exceeds 1000 only once #1 reaches 2007 (2007*0.5-3 = 1000.5), so shorter loops never take
    // the THEN branch.
    std::fprintf(f.get(),
                 "%%\n"
                 "#1=0\n"
                 "#4=0\n"
                 "REPEAT=%lld\n"
                 "#1=#1+1\n"
                 "#2=#1*0.5-3\n"
                 "IF #2>1000 THEN\n"
                 "#3=#2/2+SQRT(#1)\n"
                 "ELSE\n"
                 "#4=#4+1\n"
                 "ENDIF\n"
                 "NEXT\n"
                 "M30\n",
                 static_cast<long long>(passes));
    g.lines = 13;
    // Per pass: two assignments, IF, one branch line, ELSE or ENDIF, NEXT.
    g.executedLines = 3 + passes * 6;
    return Finish(g, f);
}
