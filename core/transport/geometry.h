// Where the transport's photons go: a geometry of cells bounded by surfaces, in the manner of a
// Monte Carlo code's surfaces and cells. A kind of geometry says where a source photon starts, how
// far a photon goes to the next boundary of its cell and what lies beyond it (another cell, or
// nothing it comes back from), which medium fills each cell, the weight window's centre in each,
// and how a crossing of a tally's surface counts. The history loop (game.h) knows nothing else of
// it. Internal to the transport.
//
// A new geometry is one class behind this interface (a point source among slabs, a shape, the
// walls of a plan), made by MakeGeometry (layered.cpp) from the problem.
#ifndef ATT_TRANSPORT_GEOMETRY_H
#define ATT_TRANSPORT_GEOMETRY_H

#include <memory>
#include <vector>

#include <att/materials/material.h>
#include <att/transport/transport.h>

#include "random.h"

namespace att::mc {

struct Photon {
    Vector p, u;  // cm, and a unit vector
    double e, w;  // keV, weight
    int cell;
};

// A cell beyond which a photon is gone, not to come back.
constexpr int kGone = -1;

// The boundary ahead of a photon: how far along its direction (HUGE_VAL where none lies ahead),
// the cell beyond it (or kGone), and the tally whose surface it is (-1: none).
struct Boundary {
    double distance;
    int next;
    int tally;
};

class Geometry {
public:
    virtual ~Geometry() = default;
    // A source photon of energy e and weight w: its place, direction and cell.
    virtual Photon Emit(double e, double w, Random &random) const = 0;
    virtual Boundary ToBoundary(const Photon &photon) const = 0;
    // The medium of a cell (an index into the run's media, -1 for nothing) and the centre of the
    // weight window there (1 without variance reduction).
    virtual int MediumOf(int cell) const = 0;
    virtual double WindowOf(int cell) const = 0;
    // The |cosine| of a photon crossing a tally's surface where it stands, to the surface's normal.
    virtual double CrossingCosine(const Photon &photon, int tally) const = 0;
    // The tally's surface per source photon: 4 pi r^2 of a sphere about a point source, a unit area
    // of a broad beam's plane.
    virtual double TallyArea(int tally) const = 0;
    // The tallies' distances from the source (cm), and the mean free paths along the straight path
    // from the source to one, given each medium's attenuation coefficient (1/cm).
    virtual const std::vector<double> &Tallies() const = 0;
    virtual double DepthTo(int tally, const std::vector<double> &mu_of_medium) const = 0;
};

// The media of a problem's geometry: each layer's material, then air where air lies beyond.
struct GeometryMedia {
    std::vector<Material> materials;
    int beyond = -1;  // the medium beyond the last layer, -1 for nothing
};
GeometryMedia MediaOf(const TransportProblem &problem);

// Each material's attenuation coefficient (1/cm, the transport's: TransportMu) at an energy (keV):
// what DepthTo takes.
std::vector<double> MuOf(const std::vector<Material> &materials, double e, bool binding);

// The problem's geometry, its cells' weight window made for photons of energy e0 (keV). Throws
// Error for a tally not above 0 or beyond the layers where nothing lies beyond them.
std::unique_ptr<Geometry> MakeGeometry(const TransportProblem &problem, const GeometryMedia &media, double e0);

}  // namespace att::mc

#endif
