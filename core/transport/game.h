// The history loop: a source photon drawn from the lines, followed through the geometry from
// collision to collision with its secondaries (fluorescence, bremsstrahlung, annihilation), the
// weight window splitting and rouletting it, its crossings of the tallies' surfaces scored.
// Internal to the transport.
#ifndef ATT_TRANSPORT_GAME_H
#define ATT_TRANSPORT_GAME_H

#include <memory>
#include <vector>

#include <att/transport/transport.h>

#include "geometry.h"
#include "medium.h"
#include "random.h"

namespace att::mc {

// The photons of a history waiting to be followed, and how many its splitting has made.
struct Bank : std::vector<Photon> {
    long split = 0;
};

// What one batch of histories adds up.
struct Sums {
    std::vector<double> sum, sum2;  // per tally x response
    std::vector<long> scoring;      // per tally x response: the histories that scored
    std::vector<double> spectrum;   // per tally x bin
};

// How the source's lines are drawn: the cumulative draw, and each line's photons' weight (its share
// over its draw).
struct LineDraw {
    std::vector<double> cumulative, weights;
};

class Game {
public:
    Game(const TransportProblem &problem, double top, const Geometry &geometry,
         const std::vector<std::unique_ptr<Medium>> &media, const std::vector<Response> &responses,
         const LineDraw &draw)
        : problem_(problem), top_(top), geometry_(geometry), media_(media), responses_(responses), draw_(draw),
          tallies_(static_cast<int>(geometry.Tallies().size()))
    {
    }

    // The histories first to last (their numbers, which seed their streams), added up.
    void Run(long first, long last, Sums &sums) const;

private:
    // What a history scores: per tally x response, and the spectra.
    struct Scores {
        std::vector<double> &score;
        std::vector<double> &spectrum;
    };
    void Follow(Photon ph, Random &random, Bank &stack, Scores scores) const;
    // Flies the photon to its next collision, crossing (and scoring) the surfaces on the way; the
    // interactions there into *c. False if it is gone.
    bool Fly(Photon &ph, Random &random, Bank &stack, Scores scores, Medium::At *c) const;
    // The collision: absorbed (its secondaries banked) or scattered. False if the photon is gone.
    bool Collide(Photon &ph, const Medium::At &c, Random &random, Bank &stack) const;
    bool Scatter(Photon &ph, const Medium::At &c, Random &random, Bank &stack) const;
    void Score(const Photon &ph, int tally, Scores scores) const;
    bool Window(Photon &ph, Random &random, Bank &stack) const;
    void Bremsstrahlung(const Photon &ph, double t, const Vector &u, Random &random, Bank &stack) const;
    const Medium &MediumAt(const Photon &ph) const { return *media_[geometry_.MediumOf(ph.cell)]; }

    const TransportProblem &problem_;
    double top_;
    const Geometry &geometry_;
    const std::vector<std::unique_ptr<Medium>> &media_;
    const std::vector<Response> &responses_;
    const LineDraw &draw_;
    int tallies_;
};

}  // namespace att::mc

#endif
