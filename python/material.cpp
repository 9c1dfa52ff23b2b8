// attenuation.Material, and the module's functions of the elements and the library.

#include "binding.h"

namespace attpy {
namespace {

// Each quantity of one material as a method, and the thickness for a transmission.
void DefineQuantities(py::class_<att::Material> &cls)
{
    for (const att::QuantityInfo &q : att::Quantities()) {
        const att::Quantity quantity = q.quantity;
        if (quantity == att::Quantity::kEnergy || quantity == att::Quantity::kLayerTransmission ||
            quantity == att::Quantity::kThickness)
            continue;
        if (!q.needs_thickness) {
            cls.def(
                q.name,
                [quantity](const att::Material &m, const py::object &energy, const py::str &interp, bool extrapolate,
                           const py::str &side) -> py::object {
                    // A number: straight from the material's curve, where it has one.
                    double e = 0;
                    if (!extrapolate && PlainNumber(energy, &e)) {
                        const att::Interpolation model = Core([&] { return att::ParseInterpolation(TextOf(interp)); });
                        const att::EdgeSide edge_side = Core([&] { return att::ParseEdgeSide(TextOf(side)); });
                        if (const std::optional<double> v = att::CurveValue(m, quantity, model, e, edge_side))
                            return py::float_(*v);
                    }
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
}

// A Material as a value: its repr, equality, hash, copies and pickling.
void DefineValue(py::class_<att::Material> &cls)
{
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
}

// The library of named materials and the elements' constants.
void DefineLibrary(py::module_ &module)
{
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
}

}  // namespace

void DefineMaterial(py::module_ &module)
{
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
    DefineQuantities(cls);
    DefineValue(cls);
    DefineLibrary(module);
}

}  // namespace attpy
