// The Python module's parts: the conversion of Python arguments into the core's, and the core's
// errors and warnings into Python's. Each class of the module is defined in a file of its own
// (material.cpp, stack.cpp, spectrum.cpp, source.cpp); module.cpp makes the module. Only argument
// conversion lives here; every value, rule and message is the core's.
#ifndef ATTENUATION_BINDING_H
#define ATTENUATION_BINDING_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/materials/composition.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>
#include <att/sources/source.h>
#include <att/beams/spectrum.h>
#include <att/text/units.h>

#include <att/beams/dose.h>
#include <att/beams/layer.h>
#include <att/sources/nuclide.h>
#include <att/request/options.h>
#include <att/sources/shape.h>
#include <att/sources/source_report.h>

namespace py = pybind11;

namespace attpy {

// The core's message, with how to mend it in Python's terms.
[[noreturn]] inline void Raise(const att::Error &error)
{
    std::string message = error.what();
    // The option that mends it, as Python's keyword (a thickness is an argument of its own).
    if (const att::OptionInfo *mend = att::MendingOption(error.kind())) {
        const std::string_view name = mend->name;
        if (name == "extrapolate")
            message += "; extrapolate=True goes beyond";
        else if (name == "density")
            message += "; give it as density=RHO";
    }
    throw py::value_error(message);
}

// A call into the core, its errors raised as ValueError.
template <typename Call>
inline auto Core(Call call) -> decltype(call())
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

// True and False are no numbers here, though Python counts them as integers: a flag given where a
// number belongs is a mistake (mu_rho(True) is not 1 keV).
inline bool IsBoolean(const py::handle &x)
{
    return py::isinstance<py::bool_>(x) ||
           (py::hasattr(x, "dtype") && !py::isinstance<py::array>(x) && py::str(x.attr("dtype")).cast<std::string>() == "bool");
}

inline bool IsPythonNumber(const py::handle &x)
{
    return !IsBoolean(x) && (py::isinstance<py::float_>(x) || py::isinstance<py::int_>(x));
}

[[noreturn]] inline void RaiseBoolean(const py::handle &x, const char *what)
{
    throw py::type_error(std::string("bad ") + what + " " + std::string(py::repr(x)) + ": a number, not a truth value");
}

inline bool IsNumpyScalar(const py::handle &x)
{
    return !py::isinstance<py::array>(x) && py::hasattr(x, "dtype") && py::hasattr(x, "ndim") &&
           x.attr("ndim").cast<int>() == 0;
}

// A Python or NumPy number as a double: an integer beyond the doubles is a ValueError, anything
// else that is no number a TypeError. A text is read by `parse` where the quantity has units
// ("2mm", "37GBq"), and is a TypeError where it has none.
inline double AsDouble(const py::handle &x, const char *what, double (*parse)(std::string_view) = nullptr)
{
    if (IsBoolean(x))
        RaiseBoolean(x, what);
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

// A whole number from `least` to `most`, as an integer (or a float of a whole value, 1e6) gives it;
// a truth value, a fraction or a number out of the range is an error naming the range.
inline long long AsWhole(const py::handle &x, const char *what, long long least, long long most)
{
    if (IsBoolean(x))
        RaiseBoolean(x, what);
    const std::string range = " from " + std::to_string(least) + " to " + std::to_string(most);
    if (py::isinstance<py::int_>(x)) {
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(x.ptr(), &overflow);
        if (overflow == 0 && value >= least && value <= most)
            return value;
        throw py::value_error(std::string("bad ") + what + " " + std::string(py::repr(x)) + ": a whole number" + range);
    }
    const double value = AsDouble(x, what);
    if (!(value >= static_cast<double>(least) && value <= static_cast<double>(most)) || value != std::floor(value))
        throw py::value_error(std::string("bad ") + what + " " + std::string(py::repr(x)) + ": a whole number" + range);
    return static_cast<long long>(value);
}

inline double ParseKeV(std::string_view text)
{
    return att::ParseEnergy(text, att::EnergyUnit::kKeV);
}

inline Numbers ToNumbers(const py::object &x, const char *what, const char *whats, const char *unit,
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
        if (kind != 'f' && kind != 'i' && kind != 'u')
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

// A Python text as UTF-8, held by the text object itself (no copy).
inline std::string_view TextOf(const py::str &text)
{
    Py_ssize_t size = 0;
    const char *data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr)
        throw py::error_already_set();
    return {data, static_cast<std::size_t>(size)};
}

// A Python float, or an int that a double holds, as a double; false for anything else.
inline bool PlainNumber(const py::object &x, double *value)
{
    if (PyFloat_CheckExact(x.ptr())) {
        *value = PyFloat_AS_DOUBLE(x.ptr());
        return true;
    }
    if (!PyLong_CheckExact(x.ptr()))
        return false;
    *value = PyLong_AsDouble(x.ptr());
    if (*value == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    return true;
}

// Lookup conditions from the keyword arguments.
inline att::Conditions MakeConditions(const std::string &interp, bool extrapolate, const std::string &response = "exposure",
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
inline void Warn(const std::vector<std::string> &warnings)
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
inline py::object Compute(Make make, att::Conditions conditions, const py::object &energy, const std::string &side,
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
        if (const std::optional<std::string> deeper = evaluator.TakeDeeperRows())
            Warn({*deeper});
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
        if (by == nullptr) {
            try {
                evaluator.Values(in, static_cast<std::size_t>(n), edge_side, out);
            } catch (const att::Error &error) {
                failure = error;
            }
        }
        for (py::ssize_t i = 0; by != nullptr && i < n; ++i) {
            try {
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
    if (const std::optional<std::string> deeper = evaluator.TakeDeeperRows())
        Warn({*deeper});
    return std::move(result);
}

// The computation of one quantity of a material.
inline auto OfMaterial(const att::Material &material, att::Quantity quantity)
{
    return [&material, quantity](const att::Conditions &c) { return att::Evaluator(material, {quantity}, c); };
}

// A stack of layers, as Python holds it.
struct Stack {
    std::vector<att::Layer> layers;
};

inline auto OfStack(const Stack &stack, att::Column column)
{
    return [&stack, column](const att::Conditions &c) { return att::Evaluator(stack.layers, {column}, c); };
}

// A density as the caller gave it: none, a number (g/cm3), or a text with a unit ("2.2g/cm3").
inline std::optional<double> DensityOf(const py::object &density)
{
    if (density.is_none())
        return std::nullopt;
    return AsDouble(density, "density", att::ParseDensity);
}

inline att::Material MakeMaterial(const std::string &text, std::optional<double> density)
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

// A Material given as one, or by a material's name.
inline att::Material MaterialOf(const py::handle &x)
{
    return py::isinstance<att::Material>(x) ? x.cast<att::Material>() : MakeMaterial(x.cast<std::string>(), std::nullopt);
}

inline att::Material ReadFile(const std::string &path, std::optional<double> density)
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

inline const char kKeywords[] =
    "energy: photon energy in keV, a number, a list or an array of any shape and real dtype\n"
    "interp: \"partials\" (default: each interaction interpolated by itself and summed, 1 keV to\n"
    "        100 GeV), \"loglog\" (NIST's Table 3, to 20 MeV) or \"linear\" (ln value linear in E,\n"
    "        as attform)\n"
    "extrapolate: allow energies outside the tables (from the end interval in log-log)\n"
    "side: at an absorption edge energy, the value \"above\" the edge (default) or \"below\" it\n"
    "Returns a float for a number, otherwise a float64 array of the energies' shape.\n"
    "Raises ValueError for an energy that is not positive, or outside the tables unless\n"
    "extrapolate is true";

inline std::string Doc(const att::QuantityInfo &q, const std::string &signature)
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
inline py::tuple State(const att::Material &m)
{
    py::list constituents;
    for (const att::Constituent &c : m.constituents())
        constituents.append(py::make_tuple(c.z, c.mass));
    return py::make_tuple(m.name(), m.description(), constituents, m.density());
}

inline att::Material FromState(const py::tuple &state)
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

inline py::tuple Identity(const att::Material &m)
{
    py::list fractions;
    for (const auto &[z, fraction] : m.MassFractions())
        fractions.append(py::make_tuple(z, fraction));
    return py::make_tuple(m.name(), m.density(), py::tuple(fractions));
}

// The classes of the module, each defined on it by its file.
void DefineMaterial(py::module_ &module);
void DefineStack(py::module_ &module);
void DefineSpectrum(py::module_ &module);
void DefineSource(py::module_ &module);
void DefineNuclide(py::module_ &module);
void DefineBarrier(py::module_ &module);
void DefineTransport(py::module_ &module);

}  // namespace attpy

#endif
