// attenuation.transport and attenuation.transport_buildup: photons followed by Monte Carlo through
// layers, and the buildup factors the standard's way. Every rule and message is the core's.

#include "binding.h"

#include <att/transport/transport.h>

namespace attpy {

namespace {

py::dict ResultDict(const att::TransportResult &r)
{
    // Where too few histories scored, no estimate: NaN, and a warning.
    py::list distance, depth, buildup, rel_err, value, uncollided, spectrum, scoring;
    std::vector<std::string> warnings;
    const double none = std::nan("");
    for (const att::TransportTally &t : r.tallies) {
        distance.append(t.distance);
        depth.append(t.depth);
        py::list b, e, v, u, n;
        for (std::size_t k = 0; k < t.value.size(); ++k) {
            const bool estimated = t.Estimated(k);
            b.append(estimated ? t.Buildup(k) : none);
            e.append(estimated ? t.rel_err[k] : none);
            v.append(estimated ? t.value[k] : none);
            u.append(t.uncollided[k]);
            n.append(t.scoring[k]);
        }
        if (!t.Estimated())
            warnings.push_back(att::TooFewScored(t, r.histories));
        scoring.append(n);
        buildup.append(b);
        rel_err.append(e);
        value.append(v);
        uncollided.append(u);
        spectrum.append(py::cast(t.spectrum));
    }
    py::dict d;
    d["distance"] = distance;
    d["depth"] = depth;
    d["buildup"] = buildup;
    d["rel_err"] = rel_err;
    d["value"] = value;
    d["uncollided"] = uncollided;
    d["scoring"] = scoring;
    d["spectrum"] = spectrum;
    d["top_energy"] = r.top_energy;
    d["histories"] = r.histories;
    d["threads"] = r.threads;
    d["seconds"] = r.seconds;
    d["figure_of_merit"] = r.FigureOfMerit();
    Warn(warnings);
    return d;
}

// The counts of a run as the core bounds them: histories, seed, threads (0: the machine's).
long Histories(const py::handle &x)
{
    return static_cast<long>(AsWhole(x, "histories", 1, att::kMostHistories));
}

std::uint64_t Seed(const py::handle &x)
{
    if (IsBoolean(x))
        RaiseBoolean(x, "seed");
    try {
        return x.cast<std::uint64_t>();
    } catch (const py::cast_error &) {
        throw py::value_error("bad seed " + std::string(py::repr(x)) + ": a whole number from 0 to 18446744073709551615");
    }
}

int Threads(const py::handle &x)
{
    return static_cast<int>(AsWhole(x, "threads", 0, att::kMostThreads));
}

}  // namespace

void DefineTransport(py::module_ &module)
{
    module.def(
        "transport",
        [](const py::iterable &layers, const py::object &energy, const py::object &histories, const py::object &seed,
           const py::object &threads, const std::string &geometry, const py::object &tallies, const py::object &dose,
           const std::string &beyond, const std::string &physics, const py::object &spectrum_bins,
           bool variance_reduction) {
            att::TransportProblem p;
            for (const py::handle &item : layers) {
                const py::tuple pair = py::reinterpret_borrow<py::object>(item).cast<py::tuple>();
                if (pair.size() != 2)
                    throw py::value_error("a layer is a (material, thickness_cm) pair");
                p.layers.push_back({MaterialOf(pair[0]), AsDouble(pair[1], "thickness", att::ParseThickness)});
            }
            if (IsPythonNumber(energy) || py::isinstance<py::str>(energy)) {
                p.lines = {{AsDouble(energy, "energy", ParseKeV), 1}};
            } else {
                for (const py::handle &item : py::reinterpret_borrow<py::iterable>(energy)) {
                    const py::tuple pair = py::reinterpret_borrow<py::object>(item).cast<py::tuple>();
                    if (pair.size() != 2)
                        throw py::value_error("a line is an (energy_keV, share) pair");
                    p.lines.push_back({AsDouble(pair[0], "energy", ParseKeV), AsDouble(pair[1], "share")});
                }
            }
            p.histories = Histories(histories);
            p.seed = Seed(seed);
            p.threads = Threads(threads);
            p.geometry = Core([&] { return att::ParseTransportGeometry(geometry); });
            if (!tallies.is_none())
                for (const py::handle &t : py::reinterpret_borrow<py::iterable>(tallies))
                    p.tallies.push_back(AsDouble(t, "tally distance", att::ParseThickness));
            if (!dose.is_none()) {
                p.responses.clear();
                if (py::isinstance<py::str>(dose))
                    p.responses.push_back(Core([&] { return att::ParseDoseQuantity(dose.cast<std::string>()); }));
                else
                    for (const py::handle &q : py::reinterpret_borrow<py::iterable>(dose))
                        p.responses.push_back(Core([&] { return att::ParseDoseQuantity(q.cast<std::string>()); }));
            }
            if (beyond == "air")
                p.beyond = att::TransportBeyond::kAir;
            else if (beyond == "nothing")
                p.beyond = att::TransportBeyond::kNothing;
            else if (beyond == "medium")
                p.beyond = att::TransportBeyond::kLastMedium;
            else if (beyond != "default")
                throw py::value_error("beyond is default, medium, air or nothing, not " + att::Quoted(beyond));
            if (physics == "standard" && !p.layers.empty())
                p.StandardPhysics(p.layers.back().material);
            else if (physics != "full")
                throw py::value_error("physics is full or standard, not " + att::Quoted(physics));
            p.spectrum_bins = static_cast<int>(AsWhole(spectrum_bins, "spectrum_bins", 0, att::kMostSpectrumBins));
            p.variance_reduction = variance_reduction;
            att::TransportResult r;
            {
                py::gil_scoped_release release;
                r = Core([&] { return att::Transport(p); });
            }
            return ResultDict(r);
        },
        py::arg("layers"), py::arg("energy"), py::kw_only(), py::arg("histories") = 10000, py::arg("seed") = 1,
        py::arg("threads") = 0, py::arg("geometry") = "spheres", py::arg("tallies") = py::none(),
        py::arg("dose") = py::none(), py::arg("beyond") = "default", py::arg("physics") = "full",
        py::arg("spectrum_bins") = 0, py::arg("variance_reduction") = true,
        "transport(layers, energy, *, histories=10000, seed=1, threads=0, geometry='spheres', tallies=None,\n"
        "          dose=None, beyond='default', physics='full', spectrum_bins=0, variance_reduction=True)\n\n"
        "Photons followed by Monte Carlo through layers [(material, thickness_cm), ...] from the source\n"
        "outward: a point isotropic source inside them as spherical shells (geometry='spheres', the\n"
        "last medium beyond them unless beyond='air' or 'nothing') or a broad parallel beam on them as\n"
        "infinite slabs (geometry='slab'). energy: keV, or [(energy_keV, share), ...] lines. tallies:\n"
        "distances (cm) from the source or the front face, the back of the layers by default. dose:\n"
        "'air_kerma' (the default), 'hstar10', 'effective-AP'... or a list of them. physics='standard'\n"
        "takes the standard's buildup factors' (no coherent scattering, free electrons, K X-rays only,\n"
        "bremsstrahlung in media of Z >= 42). The same seed gives the same answer for any threads.\n\n"
        "Returns a dict: per tally 'distance' (cm), 'depth' (mean free paths), and per tally and dose\n"
        "'buildup' (total over uncollided), 'rel_err', 'value' (per source photon, pGy or pSv), and\n"
        "'uncollided'; 'scoring' (the histories that scored; below 10 the value, buildup and rel_err\n"
        "are NaN, with a warning); 'spectrum' (fluence per bin up to 'top_energy'), 'histories', 'threads',\n"
        "'seconds', 'figure_of_merit'.\n\n"
        "    >>> att.transport([(\"water\", 10), (\"Pb\", 2)], 1000, histories=20000)[\"buildup\"][0][0]");

    module.def(
        "transport_buildup",
        [](const py::object &material, const py::object &energy_kev, const std::vector<double> &depths,
           const py::object &histories_given, const py::object &seed_given, const py::object &threads_given) {
            const double energy = AsDouble(energy_kev, "energy", ParseKeV);
            const long histories = Histories(histories_given);
            const std::uint64_t seed = Seed(seed_given);
            const int threads = Threads(threads_given);
            const att::Material m = MaterialOf(material);
            att::TransportResult r;
            {
                py::gil_scoped_release release;
                r = Core([&] { return att::TransportPointBuildup(m, energy, depths, histories, seed, threads); });
            }
            return ResultDict(r);
        },
        py::arg("material"), py::arg("energy"), py::arg("depths"), py::kw_only(), py::arg("histories") = 10000,
        py::arg("seed") = 1, py::arg("threads") = 0,
        "transport_buildup(material, energy, depths, *, histories=10000, seed=1, threads=0)\n\n"
        "The exposure buildup factors of a point isotropic source of energy (keV) in the infinite\n"
        "medium at each depth (mean free paths), by transport with the standard's physics: the\n"
        "buildup factors' own problem. Returns the dict of transport().");
}

}  // namespace attpy
