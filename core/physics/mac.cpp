// Composition of a material from element tokens, and its mass attenuation coefficient: the
// mass-fraction-weighted sum of the elements' mu/rho, each interpolated in its element table.

#include <att/physics/mac.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "atomic_table.h"
#include "element_token.h"
#include "interpolation.h"
#include <att/text/plain_decimal.h>

int stack[92];
int count;
double weight;

namespace {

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

// ln(mu/rho) of the element of index i at energy e.
double LogMuRho(int i, double e)
{
    const AtomicEntry &entry = AtomicTable[i];
    const int lo = IntervalAbove(entry.point, entry.npoint, kIntervalIndex[i], e);
    return LinearInEnergy(entry.point[lo][0], entry.point[lo][1], entry.point[lo + 1][0],
                          entry.point[lo + 1][1], e);
}

}  // namespace

TokenStatus ParseElementToken(const char *token, int *z, double *moles)
{
    const char *p = token;
    while (IsBlank(*p))
        ++p;
    if (*p == '\0')
        return TokenStatus::kMissing;

    // The symbol is the one or two characters before a colon in second or third place.
    char symbol[3] = {p[0], '\0', '\0'};
    const char *amount;
    if (p[0] == ':')
        return TokenStatus::kBad;
    if (p[1] == ':') {
        amount = p + 2;
    } else if (p[1] != '\0' && p[2] == ':') {
        symbol[1] = p[1];
        amount = p + 3;
    } else {
        return TokenStatus::kBad;
    }
    *z = AtomicNumber(symbol);
    if (*z == 0 || IsBlank(*amount))
        return TokenStatus::kBad;
    if (!ReadAmount(amount, moles) || !(*moles >= 0) || !std::isfinite(*moles))
        return TokenStatus::kBad;
    return TokenStatus::kOk;
}

void SetAtomicTable(const char *token)
{
    int z = 0;
    double moles = 0;
    switch (ParseElementToken(token, &z, &moles)) {
    case TokenStatus::kMissing:
        Fail("missing \"element:mol\" description.\n");
    case TokenStatus::kBad:
        BadToken();
    case TokenStatus::kOk:
        break;
    }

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
    return MassWeightedMean(
        count, weight, [](int i) { return AtomicTable[stack[i]].mass; },
        [energy](int i) { return std::exp(LogMuRho(stack[i], energy)); });
}
