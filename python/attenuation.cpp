// The Python module attenuation: the core's materials and quantities over NumPy arrays. Only
// argument conversion lives here; every value, rule and message is the core's.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <att/coefficients.h>
#include <att/composition.h>
#include <att/element.h>
#include <att/error.h>
#include <att/library.h>
#include <att/material.h>
#include <att/quantity.h>
#include <att/source.h>
#include <att/spectrum.h>
#include <att/units.h>

namespace py = pybind11;

namespace {

// The core's message, with how to mend it in Python's terms.
[[noreturn]] void Raise(const att::Error &error)
{
    std::string message = error.what();
    if (error.kind() == att::ErrorKind::kEnergyOutOfRange || error.kind() == att::ErrorKind::kDepthOutOfRange)
        message += "; extrapolate=True goes beyond";
    if (error.kind() == att::ErrorKind::kNoDensity)
        message += "; give it as density=RHO";
    throw py::value_error(message);
}

// A call into the core, its errors raised as ValueError.
template <typename Call>
auto Core(Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const att::Error &error) {
        Raise(error);
    }
}

// Energies or thicknesses as the caller gave them: a number, or an array of real numbers.
struct Numbers {
    bool scalar = false;
    double value = 0;
    py::array_t<double, py::array::c_style | py::array::forcecast> array;
};

bool IsPythonNumber(const py::handle &x)
{
    return py::isinstance<py::float_>(x) || py::isinstance<py::int_>(x);
}

bool IsNumpyScalar(const py::handle &x)
{
    return !py::isinstance<py::array>(x) && py::hasattr(x, "dtype") && py::hasattr(x, "ndim") &&
           x.attr("ndim").cast<int>() == 0;
}

// A Python or NumPy number as a double: an integer beyond the doubles is a ValueError, anything
// else that is no number a TypeError. A text is read by `parse` where the quantity has units
// ("2mm", "37GBq"), and is a TypeError where it has none.
double AsDouble(const py::handle &x, const char *what, double (*parse)(std::string_view) = nullptr)
{
    if (py::isinstance<py::str>(x)) {
        if (parse == nullptr)
            throw py::type_error(std::string("bad ") + what + " " + att::Quoted(std::string(py::repr(x))) +
                                 ": a number, not a text");
        return Core([&] { return parse(x.cast<std::string>()); });
    }
    const double value = PyFloat_AsDouble(x.ptr());
    if (value == -1.0 && PyErr_Occurred()) {
        const bool overflow = PyErr_ExceptionMatches(PyExc_OverflowError);
        PyErr_Clear();
        const std::string text = att::Quoted(std::string(py::repr(x)));
        if (overflow)
            throw py::value_error(std::string("bad ") + what + " " + text + ": beyond the range of numbers");
        throw py::type_error(std::string("bad ") + what + " " + text + ": a number, not " +
                             std::string(py::str(py::type::of(x).attr("__name__"))));
    }
    return value;
}

double ParseKeV(std::string_view text)
{
    return att::ParseEnergy(text, att::EnergyUnit::kKeV);
}

Numbers ToNumbers(const py::object &x, const char *what, const char *whats, const char *unit,
                  double (*parse)(std::string_view) = nullptr)
{
    Numbers n;
    if (IsPythonNumber(x) || (parse != nullptr && py::isinstance<py::str>(x))) {
        n.scalar = true;
        n.value = AsDouble(x, what, parse);
        return n;
    }
    // Converted to an array once; a float64 array in C order is taken as it is.
    const py::array given = py::array::ensure(x);
    if (given) {
        const char kind = given.dtype().kind();
        if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
            throw py::type_error(std::string(whats) + " are real numbers (" + unit + "), not " +
                                 std::string(py::str(given.dtype())));
    }
    if (IsNumpyScalar(x)) {
        n.scalar = true;
        n.value = AsDouble(x, what);
        return n;
    }
    n.array = decltype(n.array)::ensure(given ? given : x);
    if (!n.array)
        throw py::type_error(std::string(whats) + " are a number or an array of numbers (" + unit + ")");
    return n;
}

// Lookup conditions from the keyword arguments.
att::Conditions MakeConditions(const std::string &interp, bool extrapolate, const std::string &response = "exposure",
                               bool broad = false, const std::string &rule = "broder")
{
    att::Conditions c;
    c.layer_rule = Core([&] { return att::ParseLayerRule(rule); });
    c.lookup.interpolation = Core([&] { return att::ParseInterpolation(interp); });
    c.lookup.extrapolate = extrapolate;
    c.response = Core([&] { return att::ParseBuildupResponse(response); });
    c.broad = broad;
    return c;
}

// The core's warnings as Python's UserWarning.
void Warn(const std::vector<std::string> &warnings)
{
    for (const std::string &warning : warnings)
        if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0)
            throw py::error_already_set();
}

// What a second argument of a computation is, broadcast against the energies.
enum class Second { kNone, kThickness, kTransmission };

// One quantity at each energy: a float for a number, an array of the energies' shape otherwise.
// A thickness (cm) or transmission, when given, is broadcast against the energies. The loop runs
// without the interpreter's lock; the first value that fails raises ValueError.
template <typename Make>
py::object Compute(Make make, att::Conditions conditions, const py::object &energy, const std::string &side,
                   Second kind = Second::kNone, const py::object *second = nullptr)
{
    const att::EdgeSide edge_side = Core([&] { return att::ParseEdgeSide(side); });
    if (kind == Second::kThickness)
        conditions.thickness = 0.0;  // each value's own is set below
    if (kind == Second::kTransmission)
        conditions.transmission = 0.5;
    att::Evaluator evaluator = Core([&] { return make(conditions); });
    const auto set = [&evaluator, kind](double value) {
        if (kind == Second::kThickness)
            evaluator.SetThickness(value);
        else if (kind == Second::kTransmission)
            evaluator.SetTransmission(value);
    };
    Numbers energies = ToNumbers(energy, "energy", "energies", "keV", ParseKeV);
    Numbers seconds;
    if (kind == Second::kThickness)
        seconds = ToNumbers(*second, "thickness", "thicknesses", "cm", att::ParseThickness);
    if (kind == Second::kTransmission)
        seconds = ToNumbers(*second, "transmission", "transmissions", "a fraction");
    if (energies.scalar && (kind == Second::kNone || seconds.scalar)) {
        const double value = Core([&] {
            set(seconds.value);
            return evaluator.Value(energies.value, edge_side);
        });
        Warn(evaluator.TakeWarnings());
        return py::float_(value);
    }
    // Energies against the second argument as NumPy broadcasts them.
    const py::module_ numpy = py::module_::import("numpy");
    py::array e = energies.scalar ? numpy.attr("asarray")(energies.value) : py::array(energies.array);
    py::array x;
    if (kind != Second::kNone) {
        x = seconds.scalar ? numpy.attr("asarray")(seconds.value) : py::array(seconds.array);
        py::tuple both = numpy.attr("broadcast_arrays")(e, x);
        e = both[0];
        x = both[1];
    }
    using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
    const Doubles e_in = Doubles::ensure(e);
    const Doubles x_in = kind != Second::kNone ? Doubles::ensure(x) : Doubles();
    Doubles result(std::vector<py::ssize_t>(e_in.shape(), e_in.shape() + e_in.ndim()));
    const double *in = e_in.data();
    const double *by = kind != Second::kNone ? x_in.data() : nullptr;
    double *out = result.mutable_data();
    const py::ssize_t n = e_in.size();
    std::optional<att::Error> failure;
    {
        py::gil_scoped_release unlocked;
        for (py::ssize_t i = 0; i < n; ++i) {
            try {
                if (by != nullptr)
                    set(by[i]);
                out[i] = evaluator.Value(in[i], edge_side);
            } catch (const att::Error &error) {
                failure = error;
                break;
            }
        }
    }
    if (failure)
        Raise(*failure);
    Warn(evaluator.TakeWarnings());
    return std::move(result);
}

// The computation of one quantity of a material.
auto OfMaterial(const att::Material &material, att::Quantity quantity)
{
    return [&material, quantity](const att::Conditions &c) { return att::Evaluator(material, {quantity}, c); };
}

// A stack of layers, as Python holds it.
struct Stack {
    std::vector<att::Layer> layers;
};

auto OfStack(const Stack &stack, att::Column column)
{
    return [&stack, column](const att::Conditions &c) { return att::Evaluator(stack.layers, {column}, c); };
}

// A density as the caller gave it: none, a number (g/cm3), or a text with a unit ("2.2g/cm3").
std::optional<double> DensityOf(const py::object &density)
{
    if (density.is_none())
        return std::nullopt;
    return AsDouble(density, "density", att::ParseDensity);
}

att::Material MakeMaterial(const std::string &text, std::optional<double> density)
{
    att::Resolution resolution;
    att::Material material = Core([&] {
        att::Material material = att::Resolve(text, &resolution);
        if (density)
            material.SetDensity(*density);
        return material;
    });
    Warn(resolution.warnings);
    return material;
}

att::Material ReadFile(const std::string &path, std::optional<double> density)
{
    std::vector<std::string> warnings;
    att::Material material = Core([&] {
        att::Material material = att::ReadCompositionFile(path, &warnings);
        if (density)
            material.SetDensity(*density);
        return material;
    });
    Warn(warnings);
    return material;
}

const char kKeywords[] =
    "energy: photon energy in keV, a number, a list or an array of any shape and real dtype\n"
    "interp: \"partials\" (default: each interaction interpolated by itself and summed, 1 keV to\n"
    "        100 GeV), \"loglog\" (NIST's Table 3, to 20 MeV) or \"linear\" (ln value linear in E,\n"
    "        as attform)\n"
    "extrapolate: allow energies outside the tables (from the end interval in log-log)\n"
    "side: at an absorption edge energy, the value \"above\" the edge (default) or \"below\" it\n"
    "Returns a float for a number, otherwise a float64 array of the energies' shape.\n"
    "Raises ValueError for an energy that is not positive, or outside the tables unless\n"
    "extrapolate is true";

std::string Doc(const att::QuantityInfo &q, const std::string &signature)
{
    std::string doc = signature + "\nThe " + q.meaning + (*q.unit ? std::string(" (") + q.unit + ")" : "") + ".";
    if (q.broad)
        doc += " Of a point isotropic source behind the thickness (ANS-6.4.3 buildup factors, 15 keV to\n"
               "15 MeV, up to 40 mean free paths of mu without coherent scattering; other materials by their\n"
               "equivalent atomic number; of a stack, by the rule of layers: Broder's by default).\n"
               "response: \"exposure\" (air kerma, the default) or \"absorption\" (energy absorbed in the medium);\n"
               "extrapolate also carries the fit beyond 40 mean free paths, with a warning.";
    if (q.interaction)
        doc += " Given by the partials model only.";
    if (q.quantity == att::Quantity::kMuEnRho || q.quantity == att::Quantity::kMuEn)
        doc += " Tabulated from 1 keV to 20 MeV; above, ValueError.";
    doc += std::string("\n\n") + kKeywords;
    doc += q.needs_density ? ", and when the material's density is unknown." : ".";
    return doc;
}

// A material's state for pickling: name, description, constituents and density.
py::tuple State(const att::Material &m)
{
    py::list constituents;
    for (const att::Constituent &c : m.constituents())
        constituents.append(py::make_tuple(c.z, c.mass));
    return py::make_tuple(m.name(), m.description(), constituents, m.density());
}

att::Material FromState(const py::tuple &state)
{
    if (state.size() != 4)
        throw py::value_error("not the state of a Material");
    std::vector<att::Constituent> constituents;
    for (const py::handle &c : state[2].cast<py::list>())
        constituents.push_back({c.cast<py::tuple>()[0].cast<int>(), c.cast<py::tuple>()[1].cast<double>()});
    return Core([&] {
        return att::Material(state[0].cast<std::string>(), state[1].cast<std::string>(),
                             std::move(constituents), state[3].cast<std::optional<double>>());
    });
}

py::tuple Identity(const att::Material &m)
{
    py::list fractions;
    for (const auto &[z, fraction] : m.MassFractions())
        fractions.append(py::make_tuple(z, fraction));
    return py::make_tuple(m.name(), m.density(), py::tuple(fractions));
}

}  // namespace

PYBIND11_MODULE(attenuation, module)
{
    module.doc() =
        "Photon attenuation and energy absorption of materials, 1 keV to 100 GeV.\n\n"
        "The photon interactions of the elements H to U (NIST XCOM), their mu_en/rho (NIST SRD 126,\n"
        "to 20 MeV), the NIST materials, chemical formulas and mixtures by mass, through the same\n"
        "C++ core as the programs attcalc, attform and attmix. Energies are in keV, thicknesses\n"
        "in cm. Narrow beam, photons scattered in a material not counted, but for the buildup factors\n"
        "(buildup, transmission_broad, thickness_for(broad=True), PointSource).\n\n"
        "    >>> import attenuation as att\n"
        "    >>> water = att.Material(\"water\")\n"
        "    >>> water.mu_rho(662.0)            # cm2/g\n"
        "    >>> att.Material(\"Pb\").hvl([662, 1250])   # cm\n";

    py::class_<att::Material> cls(module, "Material",
        "A material: its elements with their mass fractions, a name, and a density that may be\n"
        "unknown. A value: it compares equal to another of the same name, density and mass\n"
        "fractions, and can be copied and pickled.\n\n"
        "Material(text, density=None) reads the text as attcalc reads its MATERIAL:\n"
        "  - a named material of the library, in any case: \"water\", \"air-dry\" (see materials());\n"
        "  - an element by symbol or name: \"Pb\", \"lead\" (with its density);\n"
        "  - a chemical formula: \"H2O\", \"Ca5(PO4)3OH\", \"CuSO4*5H2O\", \"Fe0.7Cr0.18Ni0.1\";\n"
        "  - element tokens: \"H:2 O:1\";\n"
        "  - a mixture by mass: \"0.9 water + 0.1 NaCl\", \"70% concrete-ordinary + 30% Fe\".\n"
        "density (g/cm3) replaces the material's own; formulas and mixtures have none, and\n"
        "mu, muen, transmission, hvl, tvl and mfp need one. Raises ValueError naming the text\n"
        "and the column of a mistake.");
    cls.def(py::init([](const std::string &text, const py::object &density) {
                return MakeMaterial(text, DensityOf(density));
            }),
            py::arg("text"), py::arg("density") = py::none(),
            "Material(text, density=None): the material a text describes.");
    cls.def_static("from_file", [](const std::string &path, const py::object &density) {
                       return ReadFile(path, DensityOf(density));
                   },
                   py::arg("path"), py::arg("density") = py::none(),
                   "The material of an attmix composition file: the density on its first line, then\n"
                   "lines \"weight token token ...\" up to a line such as \"end\". density (g/cm3)\n"
                   "replaces the file's. Raises ValueError naming the file, line and mistake.");
    cls.def_property_readonly("name", &att::Material::name,
                              "The name: the library's key, the element's symbol, or the text given.");
    cls.def_property_readonly("description", &att::Material::description,
                              "What it is: the library's full name, the element's name, \"chemical formula\"...");
    cls.def_property_readonly(
        "density", [](const att::Material &m) { return m.density(); },
        "The density in g/cm3, or None when unknown.");
    cls.def_property_readonly(
        "mass_fractions",
        [](const att::Material &m) {
            py::dict fractions;
            for (const auto &[z, fraction] : m.MassFractions())
                fractions[att::ElementByZ(z).symbol] = fraction;
            return fractions;
        },
        "Each element's share of the mass, {symbol: fraction} by atomic number; they sum to 1.");
    cls.def_property_readonly("z_over_a", &att::Material::ZOverA,
                              "<Z/A>, the mass-weighted mean of the elements' Z/A (mol/g).");
    for (const att::QuantityInfo &q : att::Quantities()) {
        const att::Quantity quantity = q.quantity;
        if (quantity == att::Quantity::kEnergy || quantity == att::Quantity::kLayerTransmission ||
            quantity == att::Quantity::kThickness)
            continue;
        if (!q.needs_thickness) {
            cls.def(
                q.name,
                [quantity](const att::Material &m, const py::object &energy, const std::string &interp,
                           bool extrapolate, const std::string &side) {
                    return Compute(OfMaterial(m, quantity), MakeConditions(interp, extrapolate), energy, side);
                },
                py::arg("energy"), py::kw_only(), py::arg("interp") = "partials", py::arg("extrapolate") = false,
                py::arg("side") = "above",
                Doc(q, std::string(q.name) + "(energy, *, interp=\"partials\", extrapolate=False, side=\"above\")").c_str());
            continue;
        }
        if (q.broad) {
            cls.def(
                q.name,
                [quantity](const att::Material &m, const py::object &energy, const py::object &thickness,
                           const std::string &response, const std::string &interp, bool extrapolate,
                           const std::string &side) {
                    return Compute(OfMaterial(m, quantity), MakeConditions(interp, extrapolate, response), energy, side,
                                   Second::kThickness, &thickness);
                },
                py::arg("energy"), py::arg("thickness"), py::kw_only(), py::arg("response") = "exposure",
                py::arg("interp") = "partials", py::arg("extrapolate") = false, py::arg("side") = "above",
                Doc(q, std::string(q.name) + "(energy, thickness, *, response=\"exposure\", interp=\"partials\", "
                                             "extrapolate=False, side=\"above\")")
                    .c_str());
            continue;
        }
        cls.def(
            q.name,
            [quantity](const att::Material &m, const py::object &energy, const py::object &thickness,
                       const std::string &interp, bool extrapolate, const std::string &side) {
                return Compute(OfMaterial(m, quantity), MakeConditions(interp, extrapolate), energy, side,
                               Second::kThickness, &thickness);
            },
            py::arg("energy"), py::arg("thickness"), py::kw_only(), py::arg("interp") = "partials",
            py::arg("extrapolate") = false, py::arg("side") = "above",
            (Doc(q, std::string(q.name) + "(energy, thickness, *, interp=\"partials\", extrapolate=False, side=\"above\")") +
             "\nthickness (cm) is a number or an array, broadcast against the energies as NumPy does:\n"
             "an array of thicknesses at one energy, or energies[:, None] against thicknesses for a grid.")
                .c_str());
    }
    cls.def(
        "thickness_for",
        [](const att::Material &m, const py::object &energy, const py::object &transmission, bool broad,
           const std::string &response, const std::string &interp, bool extrapolate, const std::string &side) {
            return Compute(OfMaterial(m, att::Quantity::kThickness), MakeConditions(interp, extrapolate, response, broad),
                           energy, side, Second::kTransmission, &transmission);
        },
        py::arg("energy"), py::arg("transmission"), py::kw_only(), py::arg("broad") = false,
        py::arg("response") = "exposure", py::arg("interp") = "partials", py::arg("extrapolate") = false,
        py::arg("side") = "above",
        "thickness_for(energy, transmission, *, broad=False, response=\"exposure\", interp=\"partials\",\n"
        "              extrapolate=False, side=\"above\")\n"
        "The thickness (cm) that lets the fraction `transmission` (0 < T < 1) through: of the photons,\n"
        "ln(1/T) / mu, by the narrow beam; with broad=True, of the response counting the scattered\n"
        "photons too, B exp(-mu x) = T solved (the buildup factor of `response`, mu without coherent\n"
        "scattering). transmission is broadcast against the energies.");
    cls.def(
        "edges",
        [](const att::Material &m) {
            std::vector<py::tuple> edges;
            for (const att::Edge &edge : m.Edges())
                edges.push_back(py::make_tuple(edge.symbol, edge.shell, edge.energy));
            return edges;
        },
        "The absorption edges of its elements by increasing energy, as (symbol, shell, energy_keV)\n"
        "tuples: [('Pb', 'M5', 2.484), ..., ('Pb', 'K', 88.0045)].");
    cls.def("__repr__", [](const att::Material &m) {
        std::string text = "Material(" + std::string(py::repr(py::str(m.name())));
        if (m.density())
            text += ", density=" + att::NumberText(*m.density());
        return text + ")";
    });
    cls.def("__eq__", [](const att::Material &a, const py::object &b) -> py::object {
        if (!py::isinstance<att::Material>(b))
            return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(Identity(a).equal(Identity(b.cast<const att::Material &>())));
    });
    cls.def("__hash__", [](const att::Material &m) { return py::hash(Identity(m)); });
    cls.def("__copy__", [](const att::Material &m) { return att::Material(m); });
    cls.def("__deepcopy__", [](const att::Material &m, const py::object &) { return att::Material(m); },
            py::arg("memo"));
    cls.def(py::pickle(&State, &FromState));

    const py::object entry_type = py::module_::import("collections").attr("namedtuple")(
        "MaterialEntry", py::make_tuple("key", "name", "density", "source", "aliases"));
    entry_type.attr("__doc__") =
        "An entry of the material library: key, name, density (g/cm3), source (report and number)\n"
        "and aliases (a tuple of the other names it is known by).";
    module.attr("MaterialEntry") = entry_type;
    module.def(
        "materials",
        [entry_type](const std::optional<std::string> &search) {
            std::vector<const att::LibraryEntry *> entries;
            if (search) {
                entries = att::SearchLibrary(*search);
            } else {
                for (const att::LibraryEntry &entry : att::Library())
                    entries.push_back(&entry);
            }
            py::list list;
            for (const att::LibraryEntry *e : entries) {
                py::list aliases;
                for (int i = 0; i < e->aliases(); ++i)
                    aliases.append(py::str(e->alias(i).data(), e->alias(i).size()));
                list.append(entry_type(py::str(e->key.data(), e->key.size()), py::str(e->name.data(), e->name.size()),
                                       e->density, py::str(e->source.data(), e->source.size()), py::tuple(aliases)));
            }
            return list;
        },
        py::arg("search") = py::none(),
        "The named materials of the library (NIST SRD 126 Table 2, PNNL-15870 Rev. 2, NIST's STAR\n"
        "list), as MaterialEntry(key, name, density, source, aliases) tuples; with search, those whose\n"
        "key, name or an alias holds the word (case, blanks, \"-\", \"_\", \",\" and parentheses aside).\n"
        "Material(key) makes one.");
    module.def(
        "element",
        [](const std::string &text) {
            const att::Element &e = Core([&]() -> const att::Element & { return att::ElementNamed(text); });
            py::dict d;
            d["z"] = e.z;
            d["symbol"] = e.symbol;
            d["name"] = e.name;
            d["atomic_weight"] = e.atomic_weight;
            d["z_over_a"] = e.z_over_a;
            d["mean_excitation_ev"] = e.mean_excitation;
            d["density"] = e.density;
            return d;
        },
        py::arg("text"),
        "The constants of an element given by symbol (case-sensitive) or English name: a dict of\n"
        "z, symbol, name, atomic_weight (g/mol), z_over_a (mol/g), mean_excitation_ev and\n"
        "density (g/cm3, the elemental medium; gases at 20 C and 1 atm).");
    // Stacks of layers.
    py::class_<Stack> stack(module, "Stack",
        "Layers in beam order: Stack([(material, thickness_cm), ...]), each material a Material or a\n"
        "text Material() reads (with a density of its own or given: Material(\"SiO2\", density=2.2)).\n"
        "The last layer's thickness may be None, for thickness_for() to find. Narrow beam: the\n"
        "photons that never interacted.");
    stack.def(py::init([](const py::iterable &layers) {
                  Stack s;
                  for (const py::handle &item : layers) {
                      const py::tuple pair = py::reinterpret_borrow<py::object>(item).cast<py::tuple>();
                      if (pair.size() != 2)
                          throw py::value_error("a layer is a (material, thickness_cm) pair");
                      att::Material material = py::isinstance<att::Material>(pair[0])
                                                   ? pair[0].cast<att::Material>()
                                                   : MakeMaterial(pair[0].cast<std::string>(), std::nullopt);
                      std::optional<double> thickness;
                      if (!pair[1].is_none())
                          thickness = AsDouble(pair[1], "thickness", att::ParseThickness);
                      s.layers.push_back({std::move(material), thickness});
                  }
                  Core([&] {
                      att::CheckLayers(s.layers);
                      return 0;
                  });
                  return s;
              }),
              py::arg("layers"), "Stack(layers): the layers (material, thickness_cm) in beam order.");
    stack.def("__len__", [](const Stack &s) { return s.layers.size(); }, "The number of layers.");
    stack.def_property_readonly(
        "layers",
        [](const Stack &s) {
            py::list list;
            for (const att::Layer &layer : s.layers)
                list.append(py::make_tuple(layer.material, layer.thickness));
            return list;
        },
        "The layers, as (Material, thickness_cm) pairs.");
    const std::pair<const char *, att::Quantity> kStackQuantities[] = {
        {"transmission", att::Quantity::kTransmission}, {"mu_x", att::Quantity::kMuX},
        {"depth_mfp", att::Quantity::kDepthMfp},
        {"attenuated", att::Quantity::kAttenuated}, {"energy_absorbed", att::Quantity::kEnergyAbsorbed}};
    for (const auto &[name, quantity] : kStackQuantities) {
        const att::Quantity q = quantity;
        stack.def(
            name,
            [q](const Stack &s, const py::object &energy, const std::string &interp, bool extrapolate,
                const std::string &side) {
                return Compute(OfStack(s, q), MakeConditions(interp, extrapolate), energy, side);
            },
            py::arg("energy"), py::kw_only(), py::arg("interp") = "partials", py::arg("extrapolate") = false,
            py::arg("side") = "above",
            Doc(att::Describe(q), std::string(name) + "(energy, *, interp=\"partials\", extrapolate=False, side=\"above\")")
                .c_str());
    }
    for (const att::Quantity q : {att::Quantity::kBuildup, att::Quantity::kTransmissionBroad}) {
        const char *name = att::Describe(q).name;
        stack.def(
            name,
            [q](const Stack &s, const py::object &energy, const std::string &response, const std::string &rule,
                const std::string &interp, bool extrapolate, const std::string &side) {
                return Compute(OfStack(s, q), MakeConditions(interp, extrapolate, response, false, rule), energy, side);
            },
            py::arg("energy"), py::kw_only(), py::arg("response") = "exposure", py::arg("rule") = "broder",
            py::arg("interp") = "partials", py::arg("extrapolate") = false, py::arg("side") = "above",
            (Doc(att::Describe(q), std::string(name) + "(energy, *, response=\"exposure\", rule=\"broder\", "
                                                     "interp=\"partials\", extrapolate=False, side=\"above\")") +
             "\nrule: \"broder\" (each layer's own B, summed by Broder's formula: continuous in every\n"
             "thickness) or \"last\" (the last layer's B at the whole depth). Where the two differ by more\n"
             "than a factor of 2, a UserWarning gives both: no rule is known to hold there.")
                .c_str());
    }
    stack.def(
        "layer_transmission",
        [](const Stack &s, const py::object &energy, int layer, const std::string &interp, bool extrapolate,
           const std::string &side) {
            return Compute(OfStack(s, {att::Quantity::kLayerTransmission, layer}), MakeConditions(interp, extrapolate),
                           energy, side);
        },
        py::arg("energy"), py::arg("layer"), py::kw_only(), py::arg("interp") = "partials",
        py::arg("extrapolate") = false, py::arg("side") = "above",
        "layer_transmission(energy, layer, *, ...): the transmission of layer number `layer` (from 1) alone.");
    stack.def(
        "thickness_for",
        [](const Stack &s, const py::object &energy, const py::object &transmission, bool broad,
           const std::string &response, const std::string &rule, const std::string &interp, bool extrapolate,
           const std::string &side) {
            return Compute(OfStack(s, att::Quantity::kThickness),
                           MakeConditions(interp, extrapolate, response, broad, rule), energy, side,
                           Second::kTransmission, &transmission);
        },
        py::arg("energy"), py::arg("transmission"), py::kw_only(), py::arg("broad") = false,
        py::arg("response") = "exposure", py::arg("rule") = "broder", py::arg("interp") = "partials",
        py::arg("extrapolate") = false,
        py::arg("side") = "above",
        "thickness_for(energy, transmission, *, ...): the thickness (cm) of the last layer's material that\n"
        "brings the whole stack to the transmission T (with broad=True, of the broad beam, as\n"
        "Material.thickness_for); ValueError if the other layers alone let less than T through.");
    stack.def("__repr__", [](const Stack &s) {
        std::string text = "Stack([";
        for (std::size_t i = 0; i < s.layers.size(); ++i)
            text += (i ? ", " : "") + std::string("(") + std::string(py::repr(py::cast(s.layers[i].material))) + ", " +
                    (s.layers[i].thickness ? att::NumberText(*s.layers[i].thickness) : "None") + ")";
        return text + "])";
    });

    // Spectra.
    py::class_<att::Spectrum> spectrum(module, "Spectrum",
        "A photon spectrum: Spectrum(energies, weights), energies in keV and weights the photon\n"
        "fluence in each bin (any unit, all positive). What a material or a stack lets through of it,\n"
        "by fluence, energy or air kerma, and its half-value layers (by air kerma, the standard\n"
        "definition). Narrow beam.");
    spectrum.def(py::init([](const py::object &energies, const py::object &weights) {
                     using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
                     const Numbers e = ToNumbers(energies, "energy", "energies", "keV");
                     const Numbers w = ToNumbers(weights, "weight", "weights", "photon fluence");
                     const Doubles ea = e.scalar ? Doubles(std::vector<py::ssize_t>{1}, &e.value) : e.array;
                     const Doubles wa = w.scalar ? Doubles(std::vector<py::ssize_t>{1}, &w.value) : w.array;
                     if (ea.size() != wa.size())
                         throw py::value_error("a spectrum has as many weights as energies: " + std::to_string(ea.size()) +
                                               " energies, " + std::to_string(wa.size()) + " weights");
                     std::vector<att::SpectrumLine> lines;
                     for (py::ssize_t i = 0; i < ea.size(); ++i)
                         lines.push_back({ea.data()[i], wa.data()[i]});
                     return Core([&] { return att::Spectrum(std::move(lines)); });
                 }),
                 py::arg("energies"), py::arg("weights"), "Spectrum(energies, weights): energies in keV.");
    spectrum.def_property_readonly(
        "energies",
        [](const att::Spectrum &s) {
            py::array_t<double> out(static_cast<py::ssize_t>(s.lines().size()));
            for (std::size_t i = 0; i < s.lines().size(); ++i)
                out.mutable_data()[i] = s.lines()[i].energy;
            return out;
        },
        "The energies, keV.");
    spectrum.def_property_readonly(
        "weights",
        [](const att::Spectrum &s) {
            py::array_t<double> out(static_cast<py::ssize_t>(s.lines().size()));
            for (std::size_t i = 0; i < s.lines().size(); ++i)
                out.mutable_data()[i] = s.lines()[i].weight;
            return out;
        },
        "The weights (photon fluence in each bin).");
    spectrum.def("mean_energy", &att::Spectrum::MeanEnergy, "The fluence-weighted mean energy, keV.");
    // A material with a thickness, or a stack, as the layers a spectrum crosses.
    const auto layers_of = [](const py::object &target, const py::object &thickness) {
        if (py::isinstance<Stack>(target)) {
            if (!thickness.is_none())
                throw py::value_error("a stack has its own thicknesses; give no thickness");
            return target.cast<const Stack &>().layers;
        }
        if (!py::isinstance<att::Material>(target) && !py::isinstance<py::str>(target))
            throw py::type_error("a spectrum goes through a Material (with a thickness), a material's name or a "
                                 "Stack");
        const att::Material material = py::isinstance<att::Material>(target)
                                           ? target.cast<att::Material>()
                                           : MakeMaterial(target.cast<std::string>(), std::nullopt);
        std::optional<double> x;
        if (!thickness.is_none())
            x = AsDouble(thickness, "thickness", att::ParseThickness);
        return std::vector<att::Layer>{{material, x}};
    };
    spectrum.def(
        "transmitted",
        [layers_of](const att::Spectrum &s, const py::object &target, const py::object &thickness,
                    const std::string &interp, bool extrapolate) {
            const att::Conditions c = MakeConditions(interp, extrapolate);
            const std::vector<att::Layer> layers = layers_of(target, thickness);
            return Core([&] { return s.WithWeights(s.Transmitted(layers, c.lookup)); });
        },
        py::arg("target"), py::arg("thickness") = py::none(), py::kw_only(), py::arg("interp") = "partials",
        py::arg("extrapolate") = false,
        "transmitted(target, thickness=None, *, interp, extrapolate): the Spectrum that crosses a Stack,\n"
        "or a Material (or a material's name) of the given thickness (cm, or a text with a unit).");
    spectrum.def(
        "transmission",
        [layers_of](const att::Spectrum &s, const py::object &target, const py::object &thickness,
                    const std::string &by, const std::string &interp, bool extrapolate) {
            const att::Conditions c = MakeConditions(interp, extrapolate);
            const att::Spectrum::By how = Core([&] { return att::Spectrum::ParseBy(by); });
            const std::vector<att::Layer> layers = layers_of(target, thickness);
            return Core([&] { return s.Transmission(layers, how, c.lookup); });
        },
        py::arg("target"), py::arg("thickness") = py::none(), py::arg("by") = "fluence", py::kw_only(),
        py::arg("interp") = "partials", py::arg("extrapolate") = false,
        "transmission(target, thickness=None, by=\"fluence\", *, interp, extrapolate): the fraction that\n"
        "crosses, counted by photon \"fluence\", \"energy\" fluence or \"air_kerma\".");
    spectrum.def(
        "hvl",
        [](const att::Spectrum &s, const py::object &material, int which, const std::string &interp,
           bool extrapolate) {
            const att::Conditions c = MakeConditions(interp, extrapolate);
            const att::Material m = py::isinstance<att::Material>(material)
                                        ? material.cast<att::Material>()
                                        : MakeMaterial(material.cast<std::string>(), std::nullopt);
            return Core([&] { return s.HalfValueLayer(m, which, c.lookup); });
        },
        py::arg("material"), py::arg("which") = 1, py::kw_only(), py::arg("interp") = "partials",
        py::arg("extrapolate") = false,
        "hvl(material, which=1, *, interp, extrapolate): the first (1) or second (2) half-value layer\n"
        "(cm) in the material, by air kerma: the thickness that halves it, and the one that halves it\n"
        "again.");
    spectrum.def(
        "homogeneity_coefficient",
        [](const att::Spectrum &s, const py::object &material, const std::string &interp, bool extrapolate) {
            const att::Material m = py::isinstance<att::Material>(material)
                                        ? material.cast<att::Material>()
                                        : MakeMaterial(material.cast<std::string>(), std::nullopt);
            const att::Conditions c = MakeConditions(interp, extrapolate);
            return Core([&] { return s.HomogeneityCoefficient(m, c.lookup); });
        },
        py::arg("material"), py::kw_only(), py::arg("interp") = "partials", py::arg("extrapolate") = false,
        "homogeneity_coefficient(material, *, interp, extrapolate): the first half-value layer over the\n"
        "second, 1 for a single line and less the more the beam hardens in the material.");
    spectrum.def("__repr__", [](const att::Spectrum &s) {
        return "Spectrum(" + std::to_string(s.lines().size()) + " lines, mean " + att::NumberText(s.MeanEnergy()) + " keV)";
    });

    // Point sources.
    py::class_<att::PointSource> source(module, "PointSource",
        "A point source of photon lines: PointSource(lines), lines (energy_keV, photons_per_second)\n"
        "pairs; with activity=Bq (a number, or a text such as \"37GBq\" or \"1mCi\") the second of each\n"
        "pair is the line's yield per decay. PointSource.from_file(path, activity=None) reads a file of\n"
        "lines \"ENERGY INTENSITY\" (examples/source-co60.txt).");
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
    source.def(py::init([activity_of, make_source](const py::iterable &lines, const py::object &activity) {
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
    source.def_static(
        "from_file",
        [activity_of, make_source](const std::string &path, const py::object &activity) {
            const auto lines = Core([&] { return att::ReadLinesFile(path, att::EnergyUnit::kKeV, att::kSourceLines); });
            return make_source(lines, activity_of(activity));
        },
        py::arg("path"), py::kw_only(), py::arg("activity") = py::none(),
        "from_file(path, *, activity=None): the lines of a file, \"ENERGY INTENSITY\" each.");
    source.def_property_readonly(
        "lines",
        [](const att::PointSource &s) {
            py::list list;
            for (const att::SpectrumLine &line : s.lines())
                list.append(py::make_tuple(line.energy, line.weight));
            return list;
        },
        "The lines, (energy_keV, photons_per_second) pairs.");
    source.def(
        "air_kerma_rate",
        [](const att::PointSource &s, const py::object &distance_given, const py::object &stack, bool buildup,
           bool per_line, const std::string &rule, const std::string &interp, bool extrapolate) -> py::object {
            std::vector<att::Layer> layers;
            if (!stack.is_none()) {
                if (!py::isinstance<Stack>(stack))
                    throw py::type_error("the shield is a Stack (or None)");
                layers = stack.cast<const Stack &>().layers;
            }
            const att::Conditions c = MakeConditions(interp, extrapolate, "exposure", false, rule);
            const Numbers distances = ToNumbers(distance_given, "distance", "distances", "cm", att::ParseThickness);
            const std::size_t n = distances.scalar ? 1 : static_cast<std::size_t>(distances.array.size());
            const std::size_t lines = s.lines().size();
            std::vector<double> out(per_line ? n * lines : n);
            for (std::size_t k = 0; k < n; ++k) {
                const double distance = distances.scalar ? distances.value : distances.array.data()[k];
                const att::AirKermaRates rates =
                    Core([&] { return s.AirKerma(distance, layers, c.lookup, c.layer_rule); });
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
        py::arg("per_line") = false, py::arg("rule") = "broder", py::arg("interp") = "partials",
        py::arg("extrapolate") = false,
        "air_kerma_rate(distance, stack=None, buildup=True, *, per_line=False, rule=\"broder\", interp,\n"
        "extrapolate)\n"
        "The air-kerma rate (uGy/h) at `distance` (cm, a text with a unit: \"1m\", or an array of\n"
        "distances, giving an array of their shape) from the source,\n"
        "bare or behind the Stack: by the broad beam (buildup=True: S E (mu_en/rho)_air B exp(-depth) /\n"
        "(4 pi R^2), B the exposure buildup factor of the layers by the rule (\"broder\" or \"last\"),\n"
        "the depth in mean free paths without coherent scattering) or the narrow beam (buildup=False:\n"
        "exp(-mu x)). The sum over the lines, or with per_line=True an array of each line's. The air\n"
        "between is not counted. A line outside the buildup data (below 15 keV, above 15 MeV, beyond 40\n"
        "mean free paths unless extrapolate=True) is counted with B at the nearest point of the data,\n"
        "with a UserWarning where such lines carry more than 1% of the rate; so is a shield whose\n"
        "rules of layers differ by more than a factor of 2, giving the rate by each.");
    source.def("__repr__", [](const att::PointSource &s) {
        return "PointSource(" + std::to_string(s.lines().size()) + " lines)";
    });

    module.attr("__version__") = ATT_VERSION;
}
