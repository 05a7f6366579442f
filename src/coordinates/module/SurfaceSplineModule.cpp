// The surface spline behind a C interface, so that the program opens this
// module and the numerics library only when a surface is built.
#include "coordinates/SurfaceSpline.h"

#include <libalglib/interpolation.h>

#include <cstdio>
#include <exception>

// C callers hold this by pointer alone, so no alglib type crosses the interface.
struct DzSurfaceSpline {
    alglib::spline2dinterpolant spline;
};

namespace {

// Gives the reason as text. A null buffer or zero size means the caller wants none, and snprintf
// cuts a long text and terminates it.
void Report(char* error, size_t size, const char* why)
{
    if (error != nullptr && size > 0)
        std::snprintf(error, size, "%s", why);
}

} // namespace

extern "C" {

// `f` holds nx * ny values, x running fastest: the value at (xs[i], ys[j]) is f[j * nx + i]. The
// caller owns the result and returns it through dz_surface_spline_free; null means failure.
__attribute__((visibility("default"))) DzSurfaceSpline* dz_surface_spline_build(const double* xs, long nx,
                                                                                const double* ys, long ny,
                                                                                const double* f, char* error,
                                                                                size_t errorSize)
{
    try {
        auto* s = new DzSurfaceSpline;
        try {
            alglib::real_1d_array ax, ay, af;
            ax.setcontent(nx, xs);
            ay.setcontent(ny, ys);
            af.setcontent(static_cast<alglib::ae_int_t>(nx) * ny, f);
            alglib::spline2dbuildbicubicv(ax, nx, ay, ny, af, 1, s->spline);
            return s;
        } catch (...) {
            // The handle is freed before the outer handlers turn the exception into text, since no
            // exception may leave a C function.
            delete s;
            throw;
        }
    } catch (const alglib::ap_error& e) {
        Report(error, errorSize, e.msg.c_str());
    } catch (const std::exception& e) {
        Report(error, errorSize, e.what());
    } catch (...) {
        Report(error, errorSize, "unknown failure");
    }
    return nullptr;
}

__attribute__((visibility("default"))) int dz_surface_spline_calc(const DzSurfaceSpline* s, double x, double y,
                                                                  double* z)
{
    // When the evaluation throws, `*z` keeps its old value and the result is -1.
    try {
        *z = alglib::spline2dcalc(s->spline, x, y);
        return 0;
    } catch (...) {
        return -1;
    }
}

__attribute__((visibility("default"))) void dz_surface_spline_free(DzSurfaceSpline* s)
{
    delete s;
}
}
