// What a front end asks of the transport and says of its answer: the counts and geometry as typed,
// the words of a tally too few histories reached, the test of a disagreement with the kernel. The
// Monte Carlo itself is transport.cpp (the page, which does not run it, links absent.cpp instead).

#include <att/transport/transport.h>

#include <charconv>
#include <cmath>
#include <string>

#include <att/text/error.h>
#include <att/text/number.h>

namespace att {

namespace {

// Whether the text is a whole number from low to high (as the tool reads every number), into *n.
bool WholeNumberIn(std::string_view text, double low, double high, double *n)
{
    const char *end = text.data() + text.size();
    const NumberRead read = ReadDecimal(text.data(), end, n);
    return read.status == NumberStatus::kOk && read.end == end && *n >= low && *n <= high && *n == std::floor(*n);
}

}  // namespace

std::int64_t ParseHistories(std::string_view text)
{
    double n = 0;
    if (!WholeNumberIn(text, 1, static_cast<double>(kMostHistories), &n))
        throw Error("bad number of photons " + Quoted(text) + ": a whole number from 1 to 1e10, such as 100000");
    return static_cast<std::int64_t>(n);
}

std::uint64_t ParseSeed(std::string_view text)
{
    std::uint64_t seed = 0;
    const char *end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, seed);
    if (text.empty() || ec != std::errc() || p != end)
        throw Error("bad seed " + Quoted(text) + ": a whole number from 0 to 18446744073709551615");
    return seed;
}

int ParseThreads(std::string_view text)
{
    double n = 0;
    if (!WholeNumberIn(text, 1, kMostThreads, &n))
        throw Error("bad number of threads " + Quoted(text) + ": a whole number from 1 to 1024");
    return static_cast<int>(n);
}

std::string TooFewScored(const TransportTally &tally, std::int64_t histories)
{
    const long scored = tally.scoring.empty() ? 0 : tally.scoring.front();
    return (scored == 0 ? std::string("none") : "only " + std::to_string(scored)) + " of " + std::to_string(histories) +
           " histories reached the tally at " + NumberText(tally.distance) + " cm (" + NumberText(tally.depth, 3) +
           " mean free paths): too few to estimate the transported value or its error; give more histories "
           "(--transport N)";
}

namespace {

// The evaluator's transport: a point source in shells or a beam on slabs, one line, the back of the
// last layer tallied.
class LayersTransport : public LayerTransport {
public:
    explicit LayersTransport(const TransportSettings &settings) : settings_(settings) {}
    TransportedBuildup Buildup(const std::vector<Layer> &layers, double energy) const override
    {
        TransportProblem problem;
        for (const Layer &layer : layers)
            problem.layers.push_back({layer.material, *layer.thickness});
        problem.geometry = settings_.geometry;
        problem.lines = {{energy, 1}};
        problem.histories = settings_.histories;
        problem.seed = settings_.seed;
        problem.threads = settings_.threads;
        const TransportTally tally = Transport(problem).tallies.back();
        TransportedBuildup b;
        b.buildup = tally.Buildup();
        b.rel_err = tally.rel_err.front();
        if (!tally.Estimated())
            b.too_few = TooFewScored(tally, settings_.histories);
        return b;
    }

private:
    TransportSettings settings_;
};

}  // namespace

std::shared_ptr<const LayerTransport> TransportOfLayers(const TransportSettings &settings)
{
    return std::make_shared<LayersTransport>(settings);
}

TransportGeometry ParseTransportGeometry(std::string_view name)
{
    if (name == "spheres" || name == "sphere" || name == "point")
        return TransportGeometry::kSpheres;
    if (name == "slab" || name == "slabs")
        return TransportGeometry::kSlabs;
    throw Error("unknown transport geometry " + Quoted(name) + ": spheres (a point source in shells) or slab "
                "(a broad beam on slabs)");
}

const char *TransportGeometryName(TransportGeometry geometry)
{
    return geometry == TransportGeometry::kSlabs ? "slab" : "spheres";
}

double TransportResult::FigureOfMerit() const
{
    if (tallies.empty() || seconds <= 0)
        return 0;
    const double r = tallies.back().rel_err.front();
    return r > 0 ? 1 / (r * r * seconds) : 0;
}

}  // namespace att
