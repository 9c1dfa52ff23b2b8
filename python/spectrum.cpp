// attenuation.Spectrum: what a shield lets through of a photon spectrum.

#include "binding.h"

namespace attpy {

void DefineSpectrum(py::module_ &module)
{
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
        const att::Material material = MaterialOf(target);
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
            const att::Material m = MaterialOf(material);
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
            const att::Material m = MaterialOf(material);
            const att::Conditions c = MakeConditions(interp, extrapolate);
            return Core([&] { return s.HomogeneityCoefficient(m, c.lookup); });
        },
        py::arg("material"), py::kw_only(), py::arg("interp") = "partials", py::arg("extrapolate") = false,
        "homogeneity_coefficient(material, *, interp, extrapolate): the first half-value layer over the\n"
        "second, 1 for a single line and less the more the beam hardens in the material.");
    spectrum.def("__repr__", [](const att::Spectrum &s) {
        return "Spectrum(" + std::to_string(s.lines().size()) + " lines, mean " + att::NumberText(s.MeanEnergy()) + " keV)";
    });
}

}  // namespace attpy
