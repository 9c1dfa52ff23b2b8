// attenuation.Source and PointSource: the rates of a source of photon lines, bare and behind a
// Stack, and the thickness for a target rate; every kind of source has them from Source.

#include "binding.h"

#include <att/request/request.h>

namespace attpy {

namespace {

// The buildup medium of a call: none, a Material, or a material's name.
std::optional<att::Material> BuildupMedium(const py::object &medium)
{
    if (medium.is_none())
        return std::nullopt;
    if (!py::isinstance<att::Material>(medium) && !py::isinstance<py::str>(medium))
        throw py::type_error("buildup_medium is a Material or a material's name (or None)");
    return MaterialOf(medium);
}

// The layers of a Stack (none: bare); `what` names it in the message for anything else.
std::vector<att::Layer> LayersOf(const py::object &stack, const char *what)
{
    if (stack.is_none())
        return {};
    if (!py::isinstance<Stack>(stack))
        throw py::type_error(std::string(what) + " is a Stack (or None)");
    return stack.cast<const Stack &>().layers;
}

// How the rates are had: the conditions' rule of layers, the dose quantity by name, the air, the
// buildup medium.
att::RateOptions RateOptionsOf(const att::Conditions &c, const std::string &dose, bool air, const py::object &medium)
{
    att::RateOptions options;
    options.rule = c.layer_rule;
    options.dose = Core([&] { return att::ParseDoseQuantity(dose); });
    options.air = air;
    options.buildup_medium = BuildupMedium(medium);
    return options;
}

// The lines of a source and the rates they give: what every kind of source has.
void DefineRates(py::class_<att::Source> &source)
{
    source.def_property_readonly(
        "labels", [](const att::Source &s) { return s.labels(); },
        "What emits each line (a nuclide's key), for a source of nuclides; empty otherwise.");
    source.def_property_readonly(
        "lines",
        [](const att::Source &s) {
            py::list list;
            for (const att::SpectrumLine &line : s.lines())
                list.append(py::make_tuple(line.energy, line.weight));
            return list;
        },
        "The lines, (energy_keV, photons_per_second) pairs.");
    source.def(
        "air_kerma_rate",
        [](const att::Source &s, const py::object &distance_given, const py::object &stack, bool buildup,
           bool per_line, const std::string &rule, const std::string &dose, bool air, const py::object &medium,
           const std::string &interp, bool extrapolate) -> py::object {
            const std::vector<att::Layer> layers = LayersOf(stack, "the shield");
            const att::Conditions c = MakeConditions(interp, extrapolate, "exposure", false, rule);
            const att::RateOptions options = RateOptionsOf(c, dose, air, medium);
            const Numbers distances = ToNumbers(distance_given, "distance", "distances", "cm", att::ParseDistance);
            const std::size_t n = distances.scalar ? 1 : static_cast<std::size_t>(distances.array.size());
            const std::size_t lines = s.lines().size();
            std::vector<double> out(per_line ? n * lines : n);
            for (std::size_t k = 0; k < n; ++k) {
                const double distance = distances.scalar ? distances.value : distances.array.data()[k];
                const att::DoseRates rates =
                    Core([&] { return s.Rates(distance, layers, c.lookup, options); });
                if (buildup && k == 0)
                    Warn(rates.warnings);
                if (!per_line)
                    out[k] = buildup ? rates.broad : rates.narrow;
                else
                    for (std::size_t i = 0; i < lines; ++i)
                        out[k * lines + i] = buildup ? rates.lines[i].broad : rates.lines[i].narrow;
            }
            if (distances.scalar && !per_line)
                return py::float_(out[0]);
            std::vector<py::ssize_t> shape;
            if (!distances.scalar)
                for (py::ssize_t d = 0; d < distances.array.ndim(); ++d)
                    shape.push_back(distances.array.shape(d));
            if (per_line)
                shape.push_back(static_cast<py::ssize_t>(lines));
            py::array_t<double> result(shape);
            std::copy(out.begin(), out.end(), result.mutable_data());
            return std::move(result);
        },
        py::arg("distance"), py::arg("stack") = py::none(), py::arg("buildup") = true, py::kw_only(),
        py::arg("per_line") = false, py::arg("rule") = "larger", py::arg("dose") = "air_kerma",
        py::arg("air") = false, py::arg("buildup_medium") = py::none(), py::arg("interp") = "partials",
        py::arg("extrapolate") = false,
        "dose_rate(distance, stack=None, buildup=True, *, per_line=False, rule=\"larger\",\n"
        "dose=\"air_kerma\", air=False, buildup_medium=None, interp, extrapolate); air_kerma_rate is its\n"
        "older name, the same method, whatever the dose.\n"
        "dose: \"air_kerma\" (uGy/h), \"hstar10\" (ambient dose equivalent, uSv/h), \"effective-AP\"\n"
        "(-PA, -LLAT, -RLAT, -ROT, -ISO: effective dose, uSv/h) or \"exposure\" (mR/h); air=True counts\n"
        "the air between the source and the point (narrow beam); buildup_medium (a Material or a name:\n"
        "\"water\") takes that one medium's B at the layers' whole depth in place of their own by the rule,\n"
        "as point-kernel codes commonly do.\n"
        "The rate of the dose (the air-kerma rate, uGy/h, by default) at `distance` (cm, a text with a\n"
        "unit: \"1m\", or an array of\n"
        "distances, giving an array of their shape) from the source,\n"
        "bare or behind the Stack: by the broad beam (buildup=True: S E (mu_en/rho)_air B exp(-depth) /\n"
        "(4 pi R^2), B the exposure buildup factor of the layers by the rule (\"larger\", \"broder\" or \"last\"),\n"
        "the depth in mean free paths without coherent scattering) or the narrow beam (buildup=False:\n"
        "exp(-mu x)). The sum over the lines, or with per_line=True an array of each line's. The air\n"
        "between is counted only with air=True. A line outside the buildup data (below 15 keV, above\n"
        "15 MeV, beyond 40\n"
        "mean free paths unless extrapolate=True) is counted with B at the nearest point of the data,\n"
        "with a UserWarning where such lines carry more than 1% of the rate; so is a shield whose\n"
        "rules of layers differ by more than a factor of 2, giving the rate by each.");
}

// The rates at a point of the source's frame: a point source at the origin, a shape as it lies.
void DefineRatesAt(py::class_<att::Source> &source)
{
    source.def(
        "air_kerma_rate_at",
        [](const att::Source &s, const py::sequence &point, const py::object &stack, bool buildup,
           const std::string &rule, const std::string &dose, bool air, const py::object &medium,
           const std::string &interp, bool extrapolate) {
            if (py::len(point) != 3)
                throw py::value_error("a point is (x, y, z): cm, or texts with a unit");
            const auto coordinate = [](std::string_view text) { return att::ParseLength(text, "coordinate"); };
            const att::Point3 p{AsDouble(point[0], "x", coordinate), AsDouble(point[1], "y", coordinate),
                                AsDouble(point[2], "z", coordinate)};
            const std::vector<att::Layer> layers = LayersOf(stack, "the shield");
            const att::Conditions c = MakeConditions(interp, extrapolate, "exposure", false, rule);
            const att::RateOptions options = RateOptionsOf(c, dose, air, medium);
            const att::DoseRates rates = Core([&] { return s.RatesAt(p, layers, c.lookup, options); });
            if (buildup)
                Warn(rates.warnings);
            return buildup ? rates.broad : rates.narrow;
        },
        py::arg("point"), py::arg("stack") = py::none(), py::arg("buildup") = true, py::kw_only(),
        py::arg("rule") = "larger", py::arg("dose") = "air_kerma", py::arg("air") = false,
        py::arg("buildup_medium") = py::none(), py::arg("interp") = "partials", py::arg("extrapolate") = false,
        "dose_rate_at((x, y, z), stack=None, buildup=True, *, rule, dose, air, buildup_medium, interp,\n"
        "extrapolate) (or air_kerma_rate_at, its older name): the rate as dose_rate gives it, at a point of the source's frame (cm, or texts\n"
        "with a unit): a point source stands at the origin, a ShapedSource lies as its shape says; the\n"
        "stack's layers are slabs perpendicular to the line from the source (a shape's axis or centre)\n"
        "to the point.");
}

void DefineThicknessFor(py::class_<att::Source> &source)
{
    source.def(
        "thickness_for",
        [](const att::Source &s, const py::object &rate, const py::object &distance, const py::object &material,
           const py::object &stack, const py::object &dose, bool broad, const std::string &rule, bool air,
           const py::object &medium, const std::string &interp, bool extrapolate) {
            att::RateOptions options;
            const att::Conditions c = MakeConditions(interp, extrapolate, "exposure", false, rule);
            options.rule = c.layer_rule;
            options.air = air;
            options.buildup_medium = BuildupMedium(medium);
            std::optional<att::DoseQuantity> quantity;
            if (!dose.is_none())
                quantity = Core([&] { return att::ParseDoseQuantity(dose.cast<std::string>()); });
            double value;
            if (py::isinstance<py::str>(rate)) {
                const auto parsed = Core([&] { return att::ParseDoseRate(rate.cast<std::string>(), quantity); });
                options.dose = parsed.first;
                value = parsed.second;
            } else {
                options.dose = quantity.value_or(att::DoseQuantity::kAirKerma);
                value = AsDouble(rate, "rate");
            }
            std::vector<att::Layer> layers = LayersOf(stack, "the layers before");
            layers.push_back({MaterialOf(material), std::nullopt});
            const double d = AsDouble(distance, "distance", att::ParseDistance);
            return Core([&] {
                att::CheckLayers(layers);
                return s.ThicknessFor(value, d, layers, c.lookup, options, broad);
            });
        },
        py::arg("rate"), py::arg("distance"), py::arg("material"), py::arg("stack") = py::none(), py::kw_only(),
        py::arg("dose") = py::none(), py::arg("broad") = true, py::arg("rule") = "larger", py::arg("air") = false,
        py::arg("buildup_medium") = py::none(), py::arg("interp") = "partials", py::arg("extrapolate") = false,
        "thickness_for(rate, distance, material, stack=None, *, dose=None, broad=True, rule, air=False,\n"
        "buildup_medium=None, interp, extrapolate): the thickness (cm) of the material, behind the Stack if any, at which the rate\n"
        "falls to `rate` (a text with its unit, \"2.5uSv/h\", whose unit gives the dose quantity, or a\n"
        "number in the unit of dose=) and past which every thicker shield stays at or below it; by the\n"
        "broad beam, or with broad=False the narrow.");
}

// A point source of given lines, of a file's, or of nuclides.
void DefinePointSource(py::class_<att::PointSource, att::Source> &point)
{
    const auto activity_of = [](const py::object &activity) -> std::optional<double> {
        if (activity.is_none())
            return std::nullopt;
        return AsDouble(activity, "activity", att::ParseActivity);
    };
    const auto make_source = [](std::vector<att::SpectrumLine> lines, std::optional<double> activity) {
        return Core([&] {
            return activity ? att::PointSource::FromYields(lines, *activity) : att::PointSource(std::move(lines));
        });
    };
    point.def(py::init([activity_of, make_source](const py::iterable &lines, const py::object &activity) {
                   std::vector<att::SpectrumLine> list;
                   for (const py::handle &item : lines) {
                       const py::tuple pair = py::reinterpret_borrow<py::object>(item).cast<py::tuple>();
                       if (pair.size() != 2)
                           throw py::value_error("a line is an (energy_keV, photons_per_second) pair");
                       list.push_back({AsDouble(pair[0], "energy", ParseKeV), AsDouble(pair[1], "intensity")});
                   }
                   return make_source(std::move(list), activity_of(activity));
               }),
               py::arg("lines"), py::kw_only(), py::arg("activity") = py::none());
    point.def_static(
        "from_file",
        [activity_of, make_source](const std::string &path, const py::object &activity) {
            // The file's header may say what its intensities count (per cent, per decay, per second).
            att::SpectrumReader read("");
            auto lines = Core([&] { return att::ReadLinesFile(path, att::EnergyUnit::kKeV, att::kSourceLines, &read); });
            const std::optional<double> a = activity_of(activity);
            std::vector<std::string> warnings;
            att::PointSource source = Core([&] {
                return att::LinesSource(std::move(lines), read, att::Quoted(path), a, std::nullopt, &warnings);
            });
            Warn(warnings);
            return source;
        },
        py::arg("path"), py::kw_only(), py::arg("activity") = py::none(),
        "from_file(path, *, activity=None): the lines of a file, \"ENERGY INTENSITY\" each.");
    point.def_static(
        "nuclide",
        [](const py::object &nuclides, const py::object &activity, const py::object &decay, const py::object &cutoff,
           const std::string &chain) {
            // One nuclide and its activity, or (nuclide, activity) pairs.
            std::vector<std::pair<std::string, py::object>> list;
            if (py::isinstance<py::str>(nuclides)) {
                list.emplace_back(nuclides.cast<std::string>(), activity);
            } else {
                for (const py::handle &item : nuclides) {
                    const py::tuple pair = py::reinterpret_borrow<py::object>(item).cast<py::tuple>();
                    if (pair.size() != 2)
                        throw py::value_error("a nuclide of a mixture is a (name, activity) pair");
                    list.emplace_back(pair[0].cast<std::string>(), py::reinterpret_borrow<py::object>(pair[1]));
                }
            }
            // The core checks every value, numbers as texts, and builds the source as attcalc's.
            std::optional<double> seconds, from;
            if (!decay.is_none())
                seconds = AsDouble(decay, "decay time", att::ParseDuration);
            if (!cutoff.is_none())
                from = AsDouble(cutoff, "cutoff", ParseKeV);
            std::vector<att::NuclideAmount> amounts;
            for (const auto &[name, given] : list) {
                if (given.is_none())
                    throw py::value_error("the nuclide " + att::Quoted(name) + " needs its activity: activity=A, such as "
                                          "\"1GBq\"");
                amounts.push_back({name, AsDouble(given, "activity", att::ParseActivity)});
            }
            att::NuclideOptions options;
            options.decay = seconds;
            options.cutoff = from;
            options.chain = Core([&] { return att::ParseChainMode(chain); });
            att::NuclideSource n = Core([&] { return att::NuclidesSource(amounts, options); });
            Warn(n.warnings);
            return n.source;
        },
        py::arg("nuclides"), py::arg("activity") = py::none(), py::kw_only(), py::arg("decay") = py::none(),
        py::arg("cutoff") = py::none(), py::arg("chain") = "equilibrium",
        "PointSource.nuclide(name, activity, *, decay=None, cutoff=None, chain=\"equilibrium\"), or\n"
        "PointSource.nuclide([(name, activity), ...]): the photon lines of nuclides by name (\"Co-60\",\n"
        "\"99mTc\", \"Ra-226D\"), at their activities (Bq or a text, \"1GBq\") after decay (s or a text,\n"
        "\"2y\"), from cutoff (keV; 20 by default, as published constants; 0 for every line) up. chain:\n"
        "\"equilibrium\" (the descendants down to the first that outlives the parent or 180 days, at their\n"
        "equilibrium activity), \"parent\" (the nuclide alone, freshly separated) or \"ingrowth\" (grown in\n"
        "from the pure parent over `decay`, its age). The source's lines are labelled by nuclide (labels).");
    point.def("__repr__", [](const att::PointSource &s) {
        return "PointSource(" + std::to_string(s.lines().size()) + " lines)";
    });
}

// A source spread over a shape.
void DefineShapedSource(py::module_ &module)
{
    py::class_<att::ShapedSource, att::Source> shaped(module, "ShapedSource",
        "ShapedSource(source, shape, *, fill=None, clad=None, tolerance=1e-3): the lines of a source\n"
        "(a PointSource) spread evenly over a shape: \"line length=2m\", \"disk radius=30cm\",\n"
        "\"rectangle x=1m y=2m\", \"sphere radius=5cm\", \"cylinder radius=28.6cm height=88cm\" or\n"
        "\"box x=1m y=1m z=50cm\"; fill is its own material (a Material with a density, a name, or a\n"
        "text with its density as attcalc takes it, \"concrete@1.5\"), clad a wall around it, a\n"
        "(material, thickness) pair or a text, \"1.5mm Fe\". air_kerma_rate(distance, stack) gives\n"
        "the rates at the point on the x axis at the distance from its surface (a cylinder's side at\n"
        "mid-height), the stack's layers as slabs before it, the point kernel integrated over the\n"
        "shape until two estimates agree within the tolerance (last_estimate); thickness_for the\n"
        "thickness of the stack's last layer for a rate, as for a point source.");
    shaped.def(py::init([](const att::Source &source, const std::string &shape, const py::object &fill,
                           const py::object &clad, double tolerance) {
                   // The texts attcalc takes ("concrete@1.5", "1.5mm Fe"), or a Material and a pair.
                   std::optional<att::Material> material;
                   if (py::isinstance<py::str>(fill))
                       material = Core([&] { return att::ParseMaterial(fill.cast<std::string>()); });
                   else if (!fill.is_none())
                       material = MaterialOf(fill);
                   std::optional<att::Layer> wall;
                   if (py::isinstance<py::str>(clad)) {
                       wall = Core([&] { return att::ParseClad(clad.cast<std::string>()); });
                   } else if (!clad.is_none()) {
                       const py::tuple pair = clad.cast<py::tuple>();
                       if (pair.size() != 2)
                           throw py::value_error("a clad is a (material, thickness) pair or a text, \"1.5mm Fe\"");
                       wall = att::Layer{MaterialOf(pair[0]), AsDouble(pair[1], "thickness", att::ParseThickness)};
                   }
                   return Core([&] {
                       att::ShapedSource s(source.lines(), att::ParseShape(shape), material, wall, source.labels());
                       s.SetTolerance(tolerance);
                       return s;
                   });
               }),
               py::arg("source"), py::arg("shape"), py::kw_only(), py::arg("fill") = py::none(),
               py::arg("clad") = py::none(), py::arg("tolerance") = 1e-3);
    shaped.def_property_readonly(
        "shape", [](const att::ShapedSource &s) { return att::ShapeText(s.shape()); }, "The shape, its sizes in cm.");
    shaped.def_property_readonly(
        "last_estimate", &att::ShapedSource::last_estimate,
        "The relative difference of the two last estimates of the integration the last rates took.");
    shaped.def("__repr__", [](const att::ShapedSource &s) {
        return "ShapedSource(" + std::to_string(s.lines().size()) + " lines, " + att::ShapeText(s.shape()) + ")";
    });
}

}  // namespace

void DefineSource(py::module_ &module)
{
    // What every source has: its lines, its rates, the thickness for a rate.
    py::class_<att::Source> source(module, "Source",
        "A source of photon lines (PointSource is one): its lines and labels, air_kerma_rate (the\n"
        "rates of a dose quantity at a distance, bare or behind a Stack) and thickness_for.");
    py::class_<att::PointSource, att::Source> point(module, "PointSource",
        "A point source of photon lines: PointSource(lines), lines (energy_keV, photons_per_second)\n"
        "pairs; with activity=Bq (a number, or a text such as \"37GBq\" or \"1mCi\") the second of each\n"
        "pair is the line's yield per decay. PointSource.from_file(path, activity=None) reads a file of\n"
        "lines \"ENERGY INTENSITY\" (examples/source-co60.txt).");
    DefineRates(source);
    DefineThicknessFor(source);
    DefineRatesAt(source);
    // Names that fit every dose quantity; the old ones stay for the scripts that use them.
    source.attr("dose_rate") = source.attr("air_kerma_rate");
    source.attr("dose_rate_at") = source.attr("air_kerma_rate_at");
    DefinePointSource(point);
    DefineShapedSource(module);
}

}  // namespace attpy
