// What the photons cross: a medium's interactions (1/cm) by element on a grid of energies, and the
// responses (air kerma, H*(10), effective dose per fluence) a tally counts. Internal to the
// transport.
#ifndef ATT_TRANSPORT_MEDIUM_H
#define ATT_TRANSPORT_MEDIUM_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <att/beams/dose.h>
#include <att/materials/material.h>
#include <att/physics/element.h>

#include "atom.h"
#include "random.h"

namespace att::mc {

// The points of the grids of energies.
constexpr int kGridPoints = 2000;

// A medium's interactions (1/cm), by element, on a logarithmic grid of energies from the cutoff to
// the top; linear in the logarithms between points.
class Medium {
public:
    Medium(const Material &material, double low, double high, const std::vector<std::unique_ptr<Atom>> &atoms,
           bool coherent, bool binding);

    double Energy(int i) const { return std::exp(log_low_ + i * step_); }

    // The expected number of bremsstrahlung photons above `cutoff` (keV) of an electron of kinetic
    // energy t stopping in the medium.
    double BremsstrahlungPhotons(double t, double cutoff) const
    {
        if (t <= 2 * cutoff)
            return 0;  // (next to nothing: the yield of a few keV is some 1e-6)
        const double yield = ThickTargetYield(z_, t);
        return 2 * yield / t * (t * std::log(t / cutoff) - (t - cutoff));
    }

    struct At {
        int index;  // the grid point below
        double coherent, incoherent, photo, pair;
        double total() const { return coherent + incoherent + photo + pair; }
    };

    At operator()(double e) const
    {
        const double u = (std::log(e) - log_low_) / step_;
        const int i = std::min(kGridPoints - 2, std::max(0, static_cast<int>(u)));
        const double f = std::min(1.0, std::max(0.0, u - i));
        const auto g = [&](const std::vector<double> &v) {
            if (v[i] <= 0 || v[i + 1] <= 0)
                return v[i] + f * (v[i + 1] - v[i]);
            return v[i] * std::exp(f * std::log(v[i + 1] / v[i]));
        };
        return {i, g(coherent_), g(incoherent_), g(photo_), g(pair_)};
    }

    enum Process { kCoherent, kIncoherent, kPhoto };
    // The element struck in a process, by its share of the process at the grid point.
    const Atom &Struck(Process process, int i, Random &random) const
    {
        double sum = 0;
        for (const Part &p : parts_)
            sum += p.Of(process)[i];
        double u = random.Next() * sum;
        for (const Part &p : parts_) {
            u -= p.Of(process)[i];
            if (u < 0)
                return *p.atom;
        }
        return *parts_.back().atom;
    }

private:
    struct Part {
        const Atom *atom = nullptr;
        std::vector<double> coherent, incoherent, photo;
        const std::vector<double> &Of(Process p) const
        {
            return p == kCoherent ? coherent : p == kIncoherent ? incoherent : photo;
        }
    };
    double log_low_ = 0, step_ = 0;
    double z_ = 1;  // the mean atomic number by electrons
    std::vector<Part> parts_;
    std::vector<double> coherent_, incoherent_, photo_, pair_;
};

// A response per fluence on the same kind of grid.
class Response {
public:
    Response(DoseQuantity quantity, double low, double high);
    double operator()(double e) const
    {
        const double u = (std::log(e) - log_low_) / step_;
        const int i = std::min(kGridPoints - 2, std::max(0, static_cast<int>(u)));
        const double f = std::min(1.0, std::max(0.0, u - i));
        if (values_[i] <= 0 || values_[i + 1] <= 0)
            return values_[i] + f * (values_[i + 1] - values_[i]);
        return values_[i] * std::exp(f * std::log(values_[i + 1] / values_[i]));
    }

private:
    double log_low_ = 0, step_ = 0;
    std::vector<double> values_;
};

}  // namespace att::mc

#endif
