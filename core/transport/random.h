// The transport's random numbers and directions: a stream per history (xoshiro256** seeded by
// splitmix64 from the seed and the history's number), so that a history's photons are the same
// whichever thread follows it. Internal to the transport.
#ifndef ATT_TRANSPORT_RANDOM_H
#define ATT_TRANSPORT_RANDOM_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace att::mc {

inline std::uint64_t SplitMix(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// xoshiro256**, each history's stream seeded by splitmix64 from (seed, history number).
class Random {
public:
    Random(std::uint64_t seed, std::uint64_t stream)
    {
        std::uint64_t state = seed;
        state = SplitMix(state) ^ (stream * 0xd1342543de82ef95ULL);
        for (std::uint64_t &s : s_)
            s = SplitMix(state);
    }
    // Uniform in (0, 1).
    double Next()
    {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return (static_cast<double>(result >> 11) + 0.5) * 0x1.0p-53;
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

struct Vector {
    double x, y, z;
};

inline double Dot(const Vector &a, const Vector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A new direction at polar cosine `c` from u, at azimuth phi.
inline Vector Turn(const Vector &u, double c, double phi)
{
    const double s = std::sqrt(std::max(0.0, 1 - c * c)), cp = std::cos(phi), sp = std::sin(phi);
    if (std::fabs(u.z) > 0.99999) {
        const double sign = u.z > 0 ? 1 : -1;
        return {s * cp, s * sp, sign * c};
    }
    const double t = std::sqrt(1 - u.z * u.z);
    return {c * u.x + s * (u.x * u.z * cp - u.y * sp) / t, c * u.y + s * (u.y * u.z * cp + u.x * sp) / t,
            c * u.z - s * t * cp};
}

inline Vector Isotropic(Random &random)
{
    const double c = 2 * random.Next() - 1, phi = 2 * M_PI * random.Next();
    const double s = std::sqrt(std::max(0.0, 1 - c * c));
    return {s * std::cos(phi), s * std::sin(phi), c};
}

}  // namespace att::mc

#endif
