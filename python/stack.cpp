// attenuation.Stack: layers in beam order.

#include "binding.h"

namespace attpy {

void DefineStack(py::module_ &module)
{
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
                      att::Material material = MaterialOf(pair[0]);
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
            py::arg("energy"), py::kw_only(), py::arg("response") = "exposure", py::arg("rule") = "larger",
            py::arg("interp") = "partials", py::arg("extrapolate") = false, py::arg("side") = "above",
            (Doc(att::Describe(q), std::string(name) + "(energy, *, response=\"exposure\", rule=\"larger\", "
                                                     "interp=\"partials\", extrapolate=False, side=\"above\")") +
             "\nrule: \"larger\" (the larger of the two others: the default), \"broder\" (each layer's own\n"
             "B, summed by Broder's formula: continuous in every thickness) or \"last\" (the last layer's B\n"
             "at the whole depth). Where Broder's and another differ by more than a factor of 2, a\n"
             "UserWarning gives both: no rule is known to hold there.")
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
        py::arg("response") = "exposure", py::arg("rule") = "larger", py::arg("interp") = "partials",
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
}

}  // namespace attpy
