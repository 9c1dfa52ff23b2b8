// Composition of a material from element tokens, and its mass attenuation coefficient: the
// mass-fraction-weighted sum of the elements' mu/rho, each interpolated in its element table.

#include "mac.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "atomic_table.h"
#include "plain_decimal.h"

int stack[92];
int count;
double weight;

namespace {

// Two table energies closer than this (keV) are one point for interpolation purposes.
const double kCloseEnergy = 0.001;

[[noreturn]] void Fail(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

[[noreturn]] void BadToken()
{
    Fail("bad \"element:mol\" description.\n");
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The amount of a token, read like "%lf": the number at the start of the text, the rest ignored.
bool ReadAmount(const char *text, double *amount)
{
    const char *end = text;
    while (*end != '\0' && !IsNumberSpace(*end))
        ++end;
    return PlainDecimal(text, end, amount) || std::sscanf(text, "%lf", amount) == 1;
}

// Index lo of the interval (lo, lo + 1) of the table that serves energy e. Below the second
// point the first interval is used; otherwise the last k, not beyond n - 2, with x[k] <= e, so at
// or above the last-but-one point the last interval is used, and at an edge energy both points of
// the pair are passed and the value above the edge applies.
int Interval(const double (*point)[2], int n, double e)
{
    if (e < point[1][0])
        return 0;
    if (e != e)
        return 1;  // not a number: no comparison holds, the result is not a number anyway
    int lo = 1, hi = n - 2;  // x[lo] <= e; the answer lies in [lo, hi]
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (e >= point[mid][0])
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// ln(mu/rho) of one element at energy e: linear in the energy itself between two points; a pair
// of points closer than kCloseEnergy gives the mean of its two logarithms.
double LogMuRho(const AtomicEntry &entry, double e)
{
    const int lo = Interval(entry.point, entry.npoint, e);
    const double x0 = entry.point[lo][0], y0 = entry.point[lo][1];
    const double x1 = entry.point[lo + 1][0], y1 = entry.point[lo + 1][1];
    const double w = x1 - x0;
    if (w < kCloseEnergy)
        return (y0 + y1) * 0.5;
    return ((x1 - e) * y0 + (e - x0) * y1) / w;
}

// The sum over the listed elements of (mass / divisor) x mu/rho at energy e.
double WeightedSum(double e, double divisor)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const AtomicEntry &entry = AtomicTable[stack[i]];
        sum += entry.mass / divisor * std::exp(LogMuRho(entry, e));
    }
    return sum;
}

}  // namespace

void SetAtomicTable(const char *token)
{
    const char *p = token;
    while (IsBlank(*p))
        ++p;
    if (*p == '\0')
        Fail("missing \"element:mol\" description.\n");

    char symbol[3] = {p[0], '\0', '\0'};
    const char *amount;
    if (p[0] == ':')
        BadToken();
    if (p[1] == ':') {
        amount = p + 2;
    } else if (p[1] != '\0' && p[2] == ':') {
        symbol[1] = p[1];
        amount = p + 3;
    } else {
        BadToken();
    }
    const int z = AtomicNumber(symbol);
    if (z == 0 || IsBlank(*amount))
        BadToken();

    double moles;
    if (!ReadAmount(amount, &moles) || !(moles >= 0) || !std::isfinite(moles))
        BadToken();

    AtomicEntry &entry = AtomicTable[z - 1];
    const double grams = moles * entry.atomic_weight;
    if (!std::isfinite(weight + grams))
        BadToken();

    int i = 0;
    while (i < count && stack[i] != z - 1)
        ++i;
    if (i == count)
        stack[count++] = z - 1;
    entry.mass += grams;
    weight += grams;
}

void ResetAtomicTable()
{
    while (count > 0)
        AtomicTable[stack[--count]].mass = 0.0;
    weight = 0.0;
}

double MAC(double energy)
{
    // A composition whose amounts are all zero has no mass to take fractions of.
    if (count == 0 || weight == 0.0)
        Fail("no \"element:mol\" description.\n");

    const double sum = WeightedSum(energy, 1.0);
    if (!std::isinf(sum))
        return sum / weight;
    // The masses are so large that mass x mu/rho overflows: weigh by mass fractions instead, the
    // same sum divided first.
    return WeightedSum(energy, weight);
}
