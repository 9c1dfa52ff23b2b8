#include <att/transport.h>

#include <cmath>
#include <vector>

#include <att/error.h>
#include <att/library.h>
#include <att/number.h>
#include <att/quantity.h>

namespace att {

namespace {

// xoshiro256** seeded by splitmix64: fast, and the same stream for the same seed everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed)
    {
        for (std::uint64_t &s : s_) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            s = z ^ (z >> 31);
        }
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

constexpr double kElectronMass = 510.99895;  // keV

// A new direction at polar cosine `c` from u, at azimuth phi.
Vector Turn(const Vector &u, double c, double phi)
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

Vector Isotropic(Random &random)
{
    const double c = 2 * random.Next() - 1, phi = 2 * M_PI * random.Next();
    const double s = std::sqrt(1 - c * c);
    return {s * std::cos(phi), s * std::sin(phi), c};
}

// Klein-Nishina by Kahn's rejection: the ratio E/E' of the photon's energy before and after.
double KleinNishinaRatio(double k, Random &random)
{
    for (;;) {
        const double r1 = random.Next(), r2 = random.Next(), r3 = random.Next();
        if (r1 <= (1 + 2 * k) / (9 + 2 * k)) {
            const double x = 1 + 2 * k * r2;
            if (r3 <= 4 * (1 / x - 1 / (x * x)))
                return x;
        } else {
            const double x = (1 + 2 * k) / (1 + 2 * k * r2);
            const double c = 1 - (x - 1) / k;
            if (r3 <= 0.5 * (c * c + 1 / x))
                return x;
        }
    }
}

// The medium's interactions (1/cm) and air's E mu_en/rho against the energy, taken once on a
// logarithmic grid and followed linearly in the logarithms between its points.
class Coefficients {
public:
    Coefficients(const Material &medium, double low, double high)
    {
        Conditions conditions;
        const Evaluator m(medium, {Quantity::kIncoherent, Quantity::kPhotoelectric, Quantity::kPairNuclear,
                                   Quantity::kPairElectron},
                          conditions);
        const Evaluator air(DryAir(), {Quantity::kMuEnRho}, conditions);
        const double density = *medium.density();
        log_low_ = std::log(low);
        step_ = (std::log(high) - log_low_) / (kPoints - 1);
        for (int i = 0; i < kPoints; ++i) {
            const double e = std::exp(log_low_ + i * step_);
            std::optional<double> v[4];
            m.At(e, EdgeSide::kAbove, v);
            incoherent_.push_back(density * v[0].value_or(0));
            photo_.push_back(density * v[1].value_or(0));
            pair_.push_back(density * (v[2].value_or(0) + v[3].value_or(0)));
            kerma_.push_back(e * air.Value(e));
        }
    }

    struct At {
        double incoherent, photo, pair, kerma;
        double total() const { return incoherent + photo + pair; }
    };

    At operator()(double e) const
    {
        const double u = (std::log(e) - log_low_) / step_;
        const int i = std::min(kPoints - 2, std::max(0, static_cast<int>(u)));
        const double f = u - i;
        const auto g = [&](const std::vector<double> &v) {
            if (v[i] <= 0 || v[i + 1] <= 0)
                return v[i] + f * (v[i + 1] - v[i]);
            return std::exp(std::log(v[i]) + f * (std::log(v[i + 1]) - std::log(v[i])));
        };
        return {g(incoherent_), g(photo_), g(pair_), g(kerma_)};
    }

private:
    static constexpr int kPoints = 2000;
    double log_low_ = 0, step_ = 0;
    std::vector<double> incoherent_, photo_, pair_, kerma_;
};

}  // namespace

TransportBuildup TransportPointBuildup(const Material &medium, double energy, double depth, long histories,
                                       std::uint64_t seed, double cutoff)
{
    if (!medium.density())
        throw Error("no density known for " + Quoted(medium.name()) + ": the photons' paths need one");
    if (!(depth > 0) || !std::isfinite(depth))
        throw Error("bad depth " + NumberText(depth) + " mean free paths: a depth above 0");
    if (histories < 1)
        throw Error("no histories to follow");
    if (!(energy > cutoff))
        throw Error("the source's energy " + NumberText(energy) + " keV is not above the cutoff " +
                    NumberText(cutoff) + " keV");
    const Coefficients mu(medium, cutoff, std::max(energy, 2 * kElectronMass) * 1.001);
    const Coefficients::At source = mu(energy);
    const double radius = depth / source.total();
    const double radius2 = radius * radius;
    // The uncollided photons' share at the sphere: exp(-mu R) of the source's kerma per fluence.
    const double uncollided = std::exp(-depth) * source.kerma;
    Random random(seed);
    double sum = 0, sum2 = 0;
    struct Photon {
        Vector p, u;
        double e;
    };
    std::vector<Photon> stack;
    for (long h = 0; h < histories; ++h) {
        double score = 0;
        stack.push_back({{0, 0, 0}, Isotropic(random), energy});
        while (!stack.empty()) {
            Photon ph = stack.back();
            stack.pop_back();
            for (;;) {
                const Coefficients::At c = mu(ph.e);
                const double s = -std::log(random.Next()) / c.total();
                // Crossings of the sphere along the step: each adds the kerma per fluence over |cos|.
                const double b = ph.p.x * ph.u.x + ph.p.y * ph.u.y + ph.p.z * ph.u.z;
                const double q = ph.p.x * ph.p.x + ph.p.y * ph.p.y + ph.p.z * ph.p.z - radius2;
                const double d = b * b - q;
                if (d > 0) {
                    const double root = std::sqrt(d);
                    for (const double t : {-b - root, -b + root}) {
                        if (t > 0 && t <= s) {
                            const double cosine = std::fabs((b + t) / radius);
                            score += c.kerma / std::max(cosine, 1e-3);
                        }
                    }
                }
                ph.p = {ph.p.x + s * ph.u.x, ph.p.y + s * ph.u.y, ph.p.z + s * ph.u.z};
                // Far beyond the sphere (20 mean free paths of the lowest energy's... here of
                // this photon's) a photon does not come back to count.
                const double r = std::sqrt(ph.p.x * ph.p.x + ph.p.y * ph.p.y + ph.p.z * ph.p.z);
                if (r > radius + 30 / c.total())
                    break;
                const double pick = random.Next() * c.total();
                if (pick < c.photo)
                    break;
                if (pick < c.photo + c.pair) {
                    const Vector v = Isotropic(random);
                    stack.push_back({ph.p, v, kElectronMass});
                    stack.push_back({ph.p, {-v.x, -v.y, -v.z}, kElectronMass});
                    break;
                }
                const double k = ph.e / kElectronMass;
                const double x = KleinNishinaRatio(k, random);
                ph.u = Turn(ph.u, 1 - (x - 1) / k, 2 * M_PI * random.Next());
                ph.e /= x;
                if (ph.e < cutoff)
                    break;
            }
        }
        sum += score;
        sum2 += score * score;
    }
    const double n = static_cast<double>(histories);
    const double mean = sum / n;
    const double variance = std::max(0.0, sum2 / n - mean * mean);
    TransportBuildup t;
    t.histories = histories;
    t.buildup = mean / uncollided;
    t.rel_err = mean > 0 ? std::sqrt(variance / n) / mean : 0;
    return t;
}

}  // namespace att
