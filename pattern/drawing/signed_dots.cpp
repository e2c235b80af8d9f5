#include "pattern/drawing/signed_dots.h"

#include "base/exact_math.h"
#include "base/plain_math.h"
#include "base/split_among_cores.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glass {

namespace {

int ceilOf(double value)
{
    const int whole = int(value);
    return whole + (value > whole ? 1 : 0);
}

int floorOf(double value)
{
    const int whole = int(value);
    return whole - (value < whole ? 1 : 0);
}

// exp(-d_i^2 / 2 s^2) for d_i = first + i: two exponentials and a product a step, the ratio of
// neighbours growing by a constant factor, `step` = exp(-1 / s^2).
struct GaussianSteps {
    double h, step; // 1 / 2 s^2, exp(-2 h)
    explicit GaussianSteps(double sigma) : h(1 / (2 * sigma * sigma)), step(plainExp(-2 * h)) {}
};

void gaussianRun(double first, int count, const GaussianSteps &steps, double *out)
{
    const double h = steps.h;
    double value = plainExp(-first * first * h), ratio = plainExp(-(2 * first + 1) * h);
    if (!(ratio < 0x1p900)) { // a narrow dot: each value of its own
        for (int i = 0; i < count; ++i)
            out[i] = plainExp(-(first + i) * (first + i) * h);
        return;
    }
    for (int i = 0; i < count; ++i) {
        out[i] = value;
        value *= ratio;
        ratio *= steps.step;
    }
}

// cos and sin of start + i step, from the start's (c, s), by turning the last by the step's
// cosine cs and sine ss.
void turnRun(double c, double s, double cs, double ss, int count, double *cosines, double *sines)
{
    for (int i = 0; i < count; ++i) {
        cosines[i] = c;
        sines[i] = s;
        const double next = c * cs - s * ss;
        s = s * cs + c * ss;
        c = next;
    }
}

} // namespace

std::vector<Carrier> carriersOf(const DipoleList &dipoles, int dots, const Stimulus &stimulus,
                                double period, std::uint64_t seed)
{
    // The normal to the stripes: the dipole's direction turned by the angle and a right angle,
    // counter-clockwise on the screen, whose y grows downwards.
    double sine = 0, cosine = 1;
    exact::sinCos((stimulus.carrierAngle + 90) * std::numbers::pi / 180, sine, cosine);
    const double fixed = stimulus.carrierPhase.value_or(0) * std::numbers::pi / 180;
    const double wave = 2 * std::numbers::pi / period;
    std::vector<Carrier> carriers(dipoles.size() * std::size_t(dots));
    // Each dipole's from itself alone: on every core, in blocks.
    constexpr std::size_t Block = 1024;
    const auto blocks = int((dipoles.size() + Block - 1) / Block);
    splitAmongCores(blocks, 64 * dipoles.size(), [&](int firstBlock, int lastBlock) {
        const std::size_t last = std::min(dipoles.size(), std::size_t(lastBlock) * Block);
        for (std::size_t n = std::size_t(firstBlock) * Block; n < last; ++n) {
            const Dipole &dipole = dipoles[n];
            double ux = dipole.end1.x - dipole.end2.x, uy = dipole.end1.y - dipole.end2.y;
            const double length = std::sqrt(ux * ux + uy * uy);
            if (length > 0) {
                ux /= length;
                uy /= length;
            } else { // a dipole of no length points along the x axis
                ux = 1;
                uy = 0;
            }
            Carrier turned;
            turned.waveX = wave * (ux * cosine + uy * sine);
            turned.waveY = wave * (-ux * sine + uy * cosine);
            plainSinCos(turned.waveX, turned.sinX, turned.cosX);
            plainSinCos(turned.waveY, turned.sinY, turned.cosY);
            for (int j = 0; j < dots; ++j) {
                Carrier &carrier = carriers[n * std::size_t(dots) + std::size_t(j)];
                carrier = turned;
                carrier.phase = stimulus.carrierPhase ? fixed : randomPhase(seed, n, j);
            }
        }
    });
    return carriers;
}

void addSignedDots(std::span<const BandDot> ends, const SoftDot &dot,
                   std::span<const Carrier> carriers, int dots, const Luminance &luminance,
                   float background, int top, int bottom, GreyField &field)
{
    const double reach = dot.reach(), sigma = dot.sigma();
    if (!(sigma > 0))
        return; // a dot of no size sets nothing
    const bool gabor = dot.shape() == DotShape::Gabor;
    constexpr double Surround = DogSurround * DogSurround;
    const double balance = 1 / (1 - 1 / Surround);
    const GaussianSteps centre(sigma), surround(DogSurround * sigma);
    // Either dot is w = P_i A_j - Q_i B_j at column i and row j: a Gabor's P = g cos a and
    // Q = g sin a along x, A = g cos b and B = g sin b along y (cos(a + b) expanded); a DoG's the
    // centre's and the surround's Gaussians.
    // Scratch for a band's dots, which one thread draws.
    const auto most = std::size_t(2 * std::ceil(reach) + 2);
    std::vector<double> runs(6 * most);
    std::vector<float> columnsOf(2 * most);
    double *gx = runs.data(), *gy = gx + most, *ux = gy + most, *vx = ux + most, *uy = vx + most,
           *vy = uy + most;
    float *__restrict p = columnsOf.data(), *__restrict q = p + most;
    for (std::size_t n = 0; n < ends.size(); ++n) {
        const BandDot &end = ends[n];
        // A band's dots come in rows, their dipoles from all over the list: each carrier is
        // fetched ahead, or every dot would wait on the memory for its own.
        constexpr std::size_t Ahead = 8;
        if (gabor && n + Ahead < ends.size())
            __builtin_prefetch(&carriers[std::size_t(ends[n + Ahead].dipole) * std::size_t(dots) +
                                         ends[n + Ahead].dot]);
        const double x = end.at.x, y = end.at.y;
        const int x0 = std::max(ceilOf(x - reach - 0.5), 0);
        const int x1 = std::min(floorOf(x + reach - 0.5), field.width() - 1);
        const int y0 = std::max(ceilOf(y - reach - 0.5), top);
        const int y1 = std::min(floorOf(y + reach - 0.5), bottom - 1);
        if (x1 < x0 || y1 < y0)
            continue;
        const int columns = x1 - x0 + 1, rows = y1 - y0 + 1;
        const double dx0 = x0 + 0.5 - x, dy0 = y0 + 0.5 - y;
        if (gabor) {
            const Carrier &carrier =
                carriers[std::size_t(end.dipole) * std::size_t(dots) + end.dot];
            // The phase at the corner pixel along x; along y the turn from it, from 0.
            double cx = 1, sx = 0, cy = 1, sy = 0;
            plainSinCos(carrier.waveX * dx0 + carrier.waveY * dy0 + carrier.phase, sx, cx);
            const double h = centre.h;
            double starts[4];
            plainExp4({-dx0 * dx0 * h, -(2 * dx0 + 1) * h, -dy0 * dy0 * h, -(2 * dy0 + 1) * h},
                      starts);
            double gxv = starts[0], gxr = starts[1], gyv = starts[2], gyr = starts[3];
            if (gxr < 0x1p900 && gyr < 0x1p900) {
                // Both axes' runs in one loop: four chains the processor works on side by side,
                // each step as gaussianRun and turnRun take it.
                const int count = std::max(columns, rows);
                for (int k = 0; k < count; ++k) {
                    p[k] = float(gxv * cx);
                    q[k] = float(gxv * sx);
                    uy[k] = gyv * cy;
                    vy[k] = gyv * sy;
                    gxv *= gxr;
                    gxr *= centre.step;
                    gyv *= gyr;
                    gyr *= centre.step;
                    const double nx = cx * carrier.cosX - sx * carrier.sinX;
                    sx = sx * carrier.cosX + cx * carrier.sinX;
                    cx = nx;
                    const double ny = cy * carrier.cosY - sy * carrier.sinY;
                    sy = sy * carrier.cosY + cy * carrier.sinY;
                    cy = ny;
                }
            } else { // a narrow dot: each Gaussian value of its own
                gaussianRun(dx0, columns, centre, gx);
                gaussianRun(dy0, rows, centre, gy);
                double c = 1, sn = 0;
                plainSinCos(carrier.waveX * dx0 + carrier.waveY * dy0 + carrier.phase, sn, c);
                turnRun(c, sn, carrier.cosX, carrier.sinX, columns, ux, vx);
                turnRun(1, 0, carrier.cosY, carrier.sinY, rows, uy, vy);
                for (int i = 0; i < columns; ++i) {
                    p[i] = float(gx[i] * ux[i]);
                    q[i] = float(gx[i] * vx[i]);
                }
                for (int j = 0; j < rows; ++j) {
                    uy[j] = gy[j] * uy[j];
                    vy[j] = gy[j] * vy[j];
                }
            }
        } else {
            gaussianRun(dx0, columns, centre, gx);
            gaussianRun(dy0, rows, centre, gy);
            gaussianRun(dx0, columns, surround, ux);
            gaussianRun(dy0, rows, surround, vy);
            for (int i = 0; i < columns; ++i) {
                p[i] = float(gx[i]);
                q[i] = float(ux[i]);
            }
            for (int j = 0; j < rows; ++j) {
                uy[j] = gy[j] * balance;
                vy[j] = vy[j] * balance / Surround;
            }
        }
        const float contrast = luminance.of(end.level) - background;
        for (int j = 0; j < rows; ++j) {
            float *__restrict row = field.row(y0 + j) + x0;
            const float a = float(uy[j]) * contrast, b = float(vy[j]) * contrast;
            for (int i = 0; i < columns; ++i)
                row[i] += p[i] * a - q[i] * b;
        }
    }
}

} // namespace glass
