// The Python module attenuation: the core's materials and coefficients over NumPy arrays. Only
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
#include <att/material.h>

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

// What is computed of each energy.
enum class Quantity { kMuRho, kMuEnRho, kMu, kMuEn, kTransmission, kHvl, kTvl, kMfp };

struct Request {
    Quantity quantity;
    att::Lookup lookup;
    double density = 0;
    double thickness = 0;  // cm
};

double Evaluate(const att::Material &material, const Request &r, double energy)
{
    if (r.quantity == Quantity::kMuEnRho || r.quantity == Quantity::kMuEn) {
        const double muen_rho = material.MuEnRho(energy, r.lookup);
        return r.quantity == Quantity::kMuEn ? r.density * muen_rho : muen_rho;
    }
    const double mu_rho = material.MuRho(energy, r.lookup);
    const double mu = r.density * mu_rho;
    switch (r.quantity) {
    case Quantity::kMuRho: return mu_rho;
    case Quantity::kMu: return mu;
    case Quantity::kTransmission: return att::Transmission(mu, r.thickness);
    case Quantity::kHvl: return att::HalfValueLayer(mu);
    case Quantity::kTvl: return att::TenthValueLayer(mu);
    case Quantity::kMfp: return att::MeanFreePath(mu);
    default: return 0;
    }
}

// A Python number (checked first: it needs no NumPy), or a NumPy scalar.
bool IsPythonNumber(const py::handle &energy)
{
    return py::isinstance<py::float_>(energy) || py::isinstance<py::int_>(energy);
}

bool IsNumpyScalar(const py::handle &energy)
{
    return !py::isinstance<py::array>(energy) && py::hasattr(energy, "dtype") &&
           py::hasattr(energy, "ndim") && energy.attr("ndim").cast<int>() == 0;
}

// The quantity at each energy: a float for a scalar, an array of the energies' shape otherwise.
// The loop runs without the interpreter's lock; the first energy that fails raises ValueError.
py::object Compute(const att::Material &material, Request r, const py::object &energy,
                   const std::string &interp, bool extrapolate, const std::string &side)
{
    try {
        r.lookup.interpolation = att::ParseInterpolation(interp);
        r.lookup.extrapolate = extrapolate;
        r.lookup.side = att::ParseEdgeSide(side);
        if (r.quantity != Quantity::kMuRho && r.quantity != Quantity::kMuEnRho)
            r.density = material.RequireDensity();
    } catch (const att::Error &error) {
        Raise(error);
    }
    const auto scalar = [&] {
        try {
            return py::float_(Evaluate(material, r, energy.cast<double>()));
        } catch (const att::Error &error) {
            Raise(error);
        }
    };
    if (IsPythonNumber(energy))
        return scalar();
    // Converted to an array once; a float64 array in C order is taken as it is.
    const py::array given = py::array::ensure(energy);
    if (given && (given.dtype().kind() == 'c' || given.dtype().kind() == 'U' ||
                  given.dtype().kind() == 'S' || given.dtype().kind() == 'O'))
        throw py::type_error("energies are real numbers (keV), not " +
                             std::string(py::str(given.dtype())));
    if (IsNumpyScalar(energy))
        return scalar();
    const auto energies =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given ? given : energy);
    if (!energies)
        throw py::type_error("energies are a number or an array of numbers (keV)");
    py::array_t<double> result(std::vector<py::ssize_t>(energies.shape(), energies.shape() + energies.ndim()));
    const double *in = energies.data();
    double *out = result.mutable_data();
    const py::ssize_t n = energies.size();
    std::optional<att::Error> failure;
    {
        py::gil_scoped_release unlocked;
        for (py::ssize_t i = 0; i < n; ++i) {
            try {
                out[i] = Evaluate(material, r, in[i]);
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

// A material from the core, given a density if one is asked for; the core's errors as ValueError.
template <typename Make>
att::Material WithDensity(Make make, std::optional<double> density)
{
    try {
        att::Material material = make();
        if (density)
            material.SetDensity(*density);
        return material;
    } catch (const att::Error &error) {
        Raise(error);
    }
}

att::Material MakeMaterial(const std::string &text, std::optional<double> density)
{
    return WithDensity([&] { return att::Resolve(text); }, density);
}

att::Material ReadFile(const std::string &path, std::optional<double> density)
{
    return WithDensity([&] { return att::ReadCompositionFile(path); }, density);
}

const char kEnergyDoc[] =
    "energy: photon energy in keV, a number, a list or an array of any shape and real dtype\n"
    "interp: \"loglog\" (default) or \"linear\" (ln value linear in E, as attform)\n"
    "extrapolate: allow energies outside 1 keV - 20 MeV (from the end interval)\n"
    "side: at an absorption edge energy, the value \"above\" the edge (default) or \"below\" it\n"
    "Returns a float for a number, otherwise a float64 array of the energies' shape.\n"
    "Raises ValueError for an energy that is not positive, or outside the tables unless\n"
    "extrapolate is true";

std::string Doc(const std::string &what, bool needs_density = false)
{
    return what + "\n\n" + kEnergyDoc +
           (needs_density ? ", and when the material's density is unknown." : ".");
}

// Binds a method that computes one quantity.
void BindQuantity(py::class_<att::Material> &cls, const char *name, Quantity quantity,
                  const std::string &doc)
{
    cls.def(
        name,
        [quantity](const att::Material &m, const py::object &energy, const std::string &interp,
                   bool extrapolate, const std::string &side) {
            Request r;
            r.quantity = quantity;
            return Compute(m, r, energy, interp, extrapolate, side);
        },
        py::arg("energy"), py::kw_only(), py::arg("interp") = "loglog", py::arg("extrapolate") = false,
        py::arg("side") = "above", doc.c_str());
}

}  // namespace

PYBIND11_MODULE(attenuation, module)
{
    module.doc() =
        "Photon attenuation and energy absorption of materials, 1 keV to 20 MeV.\n\n"
        "The NIST tables of the elements H to U (SRD 126: mu/rho and mu_en/rho), the 48 NIST\n"
        "materials, chemical formulas and mixtures by mass, through the same C++ core as the\n"
        "programs attcalc, attform and attmix. Energies are in keV.\n\n"
        "    >>> import attenuation as att\n"
        "    >>> water = att.Material(\"water\")\n"
        "    >>> water.mu_rho(662.0)            # cm2/g\n"
        "    >>> att.Material(\"Pb\").hvl([662, 1250])   # cm\n";

    py::class_<att::Material> cls(module, "Material",
        "A material: its elements with their mass fractions, a name, and a density that may be\n"
        "unknown.\n\n"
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
    BindQuantity(cls, "mu_rho", Quantity::kMuRho,
             Doc("mu_rho(energy, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
                 "The mass attenuation coefficient mu/rho (cm2/g), coherent scattering included."));
    BindQuantity(cls, "muen_rho", Quantity::kMuEnRho,
             Doc("muen_rho(energy, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
                 "The mass energy-absorption coefficient mu_en/rho (cm2/g), by the mixture rule\n"
                 "(which does not hold exactly above a few MeV for high-Z materials)."));
    BindQuantity(cls, "mu", Quantity::kMu,
             Doc("mu(energy, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
                 "The linear attenuation coefficient mu = density x mu/rho (1/cm).", true));
    BindQuantity(cls, "muen", Quantity::kMuEn,
             Doc("muen(energy, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
                 "The linear energy-absorption coefficient density x mu_en/rho (1/cm).", true));
    BindQuantity(cls, "hvl", Quantity::kHvl,
             Doc("hvl(energy, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
                 "The half-value layer ln 2 / mu (cm).", true));
    BindQuantity(cls, "tvl", Quantity::kTvl,
             Doc("tvl(energy, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
                 "The tenth-value layer ln 10 / mu (cm).", true));
    BindQuantity(cls, "mfp", Quantity::kMfp,
             Doc("mfp(energy, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
                 "The mean free path 1 / mu (cm).", true));
    cls.def(
        "transmission",
        [](const att::Material &m, const py::object &energy, double thickness,
           const std::string &interp, bool extrapolate, const std::string &side) {
            if (!(thickness >= 0) || !std::isfinite(thickness))
                throw py::value_error("bad thickness " + att::NumberText(thickness) +
                                      " cm: a thickness is a number of zero or more");
            Request r;
            r.quantity = Quantity::kTransmission;
            r.thickness = thickness;
            return Compute(m, r, energy, interp, extrapolate, side);
        },
        py::arg("energy"), py::arg("thickness"), py::kw_only(), py::arg("interp") = "loglog",
        py::arg("extrapolate") = false, py::arg("side") = "above",
        Doc("transmission(energy, thickness, *, interp=\"loglog\", extrapolate=False, side=\"above\")\n"
            "The fraction exp(-mu x) of photons that cross a thickness x (cm) without interacting.",
            true)
            .c_str());
    cls.def(
        "edges",
        [](const att::Material &m) {
            std::vector<py::tuple> edges;
            for (const att::Edge &edge : m.Edges())
                edges.push_back(py::make_tuple(edge.symbol, edge.shell, edge.energy));
            return edges;
        },
        "The absorption edges of its elements from 1 keV to 20 MeV, by increasing energy, as\n"
        "(symbol, shell, energy_keV) tuples: [('Pb', 'M5', 2.484), ..., ('Pb', 'K', 88.0045)].");
    cls.def("__repr__", [](const att::Material &m) {
        std::string text = "Material(" + std::string(py::repr(py::str(m.name())));
        if (m.density())
            text += ", density=" + att::NumberText(*m.density());
        return text + ")";
    });

    module.def(
        "materials",
        [] {
            std::vector<py::tuple> list;
            for (const att::Material &m : att::NamedMaterials())
                list.push_back(py::make_tuple(m.name(), m.description(), *m.density()));
            return list;
        },
        "The named materials of the library (NIST SRD 126, Table 2), as (key, name, density in\n"
        "g/cm3) tuples; Material(key) makes one.");
    module.def(
        "element",
        [](const std::string &text) {
            const att::Element *e = att::FindElement(text);
            if (e == nullptr)
                throw py::value_error("unknown element \"" + text + "\": a symbol (Pb) or a name (lead)");
            py::dict d;
            d["z"] = e->z;
            d["symbol"] = e->symbol;
            d["name"] = e->name;
            d["atomic_weight"] = e->atomic_weight;
            d["z_over_a"] = e->z_over_a;
            d["mean_excitation_ev"] = e->mean_excitation;
            d["density"] = e->density;
            return d;
        },
        py::arg("text"),
        "The constants of an element given by symbol (case-sensitive) or English name: a dict of\n"
        "z, symbol, name, atomic_weight (g/mol), z_over_a (mol/g), mean_excitation_ev and\n"
        "density (g/cm3, the elemental medium; gases at 20 C and 1 atm).");
    module.attr("__version__") = ATT_VERSION;
}
