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

namespace py = pybind11;

namespace {

// The core's message, with how to mend it in Python's terms.
[[noreturn]] void Raise(const att::Error &error)
{
    std::string message = error.what();
    if (error.kind() == att::ErrorKind::kEnergyOutOfRange)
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

// A Python or NumPy number as a double; an integer beyond the doubles is a ValueError.
double AsDouble(const py::handle &x, const char *what)
{
    const double value = PyFloat_AsDouble(x.ptr());
    if (value == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        std::string text = py::repr(x);
        throw py::value_error(std::string("bad ") + what + " " + att::Quoted(text) +
                              ": beyond the range of numbers");
    }
    return value;
}

Numbers ToNumbers(const py::object &x, const char *what, const char *whats, const char *unit)
{
    Numbers n;
    if (IsPythonNumber(x)) {
        n.scalar = true;
        n.value = AsDouble(x, what);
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
att::Conditions MakeConditions(const std::string &interp, bool extrapolate)
{
    att::Conditions c;
    c.lookup.interpolation = Core([&] { return att::ParseInterpolation(interp); });
    c.lookup.extrapolate = extrapolate;
    return c;
}

// One quantity at each energy: a float for a number, an array of the energies' shape otherwise.
// `thickness` (cm) is broadcast against the energies when given. The loop runs without the
// interpreter's lock; the first value that fails raises ValueError.
py::object Compute(const att::Material &material, att::Quantity quantity, att::Conditions conditions,
                   const py::object &energy, const std::string &side, const py::object *thickness = nullptr)
{
    const att::EdgeSide edge_side = Core([&] { return att::ParseEdgeSide(side); });
    if (thickness != nullptr)
        conditions.thickness = 0.0;  // each value's own is set below
    att::Evaluator evaluator = Core([&] { return att::Evaluator(material, {quantity}, conditions); });
    Numbers energies = ToNumbers(energy, "energy", "energies", "keV");
    Numbers thicknesses;
    if (thickness != nullptr)
        thicknesses = ToNumbers(*thickness, "thickness", "thicknesses", "cm");
    if (energies.scalar && (thickness == nullptr || thicknesses.scalar)) {
        return Core([&] {
            if (thickness != nullptr)
                evaluator.SetThickness(thicknesses.value);
            return py::float_(evaluator.Value(energies.value, edge_side));
        });
    }
    // Energies against thicknesses as NumPy broadcasts them.
    const py::module_ numpy = py::module_::import("numpy");
    py::array e = energies.scalar ? numpy.attr("asarray")(energies.value) : py::array(energies.array);
    py::array x;
    if (thickness != nullptr) {
        x = thicknesses.scalar ? numpy.attr("asarray")(thicknesses.value) : py::array(thicknesses.array);
        py::tuple both = numpy.attr("broadcast_arrays")(e, x);
        e = both[0];
        x = both[1];
    }
    using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
    const Doubles e_in = Doubles::ensure(e);
    const Doubles x_in = thickness != nullptr ? Doubles::ensure(x) : Doubles();
    Doubles result(std::vector<py::ssize_t>(e_in.shape(), e_in.shape() + e_in.ndim()));
    const double *in = e_in.data();
    const double *cm = thickness != nullptr ? x_in.data() : nullptr;
    double *out = result.mutable_data();
    const py::ssize_t n = e_in.size();
    std::optional<att::Error> failure;
    {
        py::gil_scoped_release unlocked;
        for (py::ssize_t i = 0; i < n; ++i) {
            try {
                if (cm != nullptr)
                    evaluator.SetThickness(cm[i]);
                out[i] = evaluator.Value(in[i], edge_side);
            } catch (const att::Error &error) {
                failure = error;
                break;
            }
        }
    }
    if (failure)
        Raise(*failure);
    return std::move(result);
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
    for (const std::string &warning : resolution.warnings)
        PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) == 0 ? void() : throw py::error_already_set();
    return material;
}

att::Material ReadFile(const std::string &path, std::optional<double> density)
{
    return Core([&] {
        att::Material material = att::ReadCompositionFile(path);
        if (density)
            material.SetDensity(*density);
        return material;
    });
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
        "in cm. Narrow beam: photons scattered in a material are not counted.\n\n"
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
    cls.def(py::init(&MakeMaterial), py::arg("text"), py::arg("density") = py::none(),
            "Material(text, density=None): the material a text describes.");
    cls.def_static("from_file", &ReadFile, py::arg("path"), py::arg("density") = py::none(),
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
        if (q.quantity == att::Quantity::kEnergy || q.needs_thickness)
            continue;
        const att::Quantity quantity = q.quantity;
        cls.def(
            q.name,
            [quantity](const att::Material &m, const py::object &energy, const std::string &interp,
                       bool extrapolate, const std::string &side) {
                return Compute(m, quantity, MakeConditions(interp, extrapolate), energy, side);
            },
            py::arg("energy"), py::kw_only(), py::arg("interp") = "partials",
            py::arg("extrapolate") = false, py::arg("side") = "above",
            Doc(q, std::string(q.name) + "(energy, *, interp=\"partials\", extrapolate=False, side=\"above\")")
                .c_str());
    }
    cls.def(
        "transmission",
        [](const att::Material &m, const py::object &energy, const py::object &thickness,
           const std::string &interp, bool extrapolate, const std::string &side) {
            return Compute(m, att::Quantity::kTransmission, MakeConditions(interp, extrapolate), energy,
                           side, &thickness);
        },
        py::arg("energy"), py::arg("thickness"), py::kw_only(), py::arg("interp") = "partials",
        py::arg("extrapolate") = false, py::arg("side") = "above",
        (Doc(att::Describe(att::Quantity::kTransmission),
             "transmission(energy, thickness, *, interp=\"partials\", extrapolate=False, side=\"above\")") +
         "\nthickness (cm) is a number or an array, broadcast against the energies as NumPy does:\n"
         "an array of thicknesses at one energy, or energies[:, None] against thicknesses for a grid.")
            .c_str());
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
    module.attr("__version__") = ATT_VERSION;
}
