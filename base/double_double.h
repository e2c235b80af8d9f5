#pragma once

// Numbers as the unevaluated sum of two doubles, about 106 bits, from plain additions and
// multiplications alone (Dekker's and Knuth's exact sums and products, no fused multiply-add),
// so they round alike wherever IEEE doubles do. constexpr: tables of them are worked out by the
// compiler, which rounds as the processor does.

namespace glass::dd {

struct Pair {
    double hi = 0, lo = 0;
};

constexpr Pair twoSum(double a, double b)
{
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

constexpr Pair quickTwoSum(double a, double b) // |a| >= |b|
{
    const double s = a + b;
    return {s, b - (s - a)};
}

constexpr Pair twoProduct(double a, double b)
{
    constexpr double Splitter = 134217729.0; // 2^27 + 1
    const double p = a * b;
    const double ca = Splitter * a, ah = ca - (ca - a), al = a - ah;
    const double cb = Splitter * b, bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr Pair operator+(Pair a, Pair b)
{
    Pair s = twoSum(a.hi, b.hi);
    const Pair t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

constexpr Pair operator-(Pair a)
{
    return {-a.hi, -a.lo};
}
constexpr Pair operator-(Pair a, Pair b)
{
    return a + -b;
}

constexpr Pair operator*(Pair a, Pair b)
{
    Pair p = twoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

constexpr Pair operator/(Pair a, Pair b)
{
    const double q1 = a.hi / b.hi;
    Pair r = a - b * Pair{q1};
    const double q2 = r.hi / b.hi;
    r = r - b * Pair{q2};
    const double q3 = r.hi / b.hi;
    return quickTwoSum(q1, q2) + Pair{q3};
}

constexpr Pair operator*(Pair a, double b)
{
    return a * Pair{b};
}
constexpr Pair operator+(Pair a, double b)
{
    return a + Pair{b};
}

// The nearest double to the pair.
constexpr double rounded(Pair a)
{
    return a.hi + a.lo;
}

} // namespace glass::dd
