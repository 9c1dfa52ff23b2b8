// attenuation.Nuclide and attenuation.nuclides(): radionuclides by name and their photon lines.

#include <att/nuclide.h>

#include "binding.h"

namespace attpy {

void DefineNuclide(py::module_ &module)
{
    py::class_<att::Nuclide> cls(module, "Nuclide",
        "A radionuclide of LNHB's Nucleide-Lara library by name: Nuclide(\"Co-60\") (also \"co60\",\n"
        "\"60Co\", \"cobalt-60\", \"Tc-99m\", \"Ra-226D\" with its daughters). Its photon lines from 1 keV.");
    cls.def(py::init([](const std::string &name) { return Core([&] { return att::FindNuclide(name); }); }),
            py::arg("name"));
    cls.def_property_readonly("key", [](const att::Nuclide &n) { return std::string(n.key()); }, "\"Co-60\".");
    cls.def_property_readonly("half_life", &att::Nuclide::half_life, "The half-life, s.");
    cls.def_property_readonly("reference", [](const att::Nuclide &n) { return std::string(n.reference()); },
                              "The evaluation.");
    cls.def_property_readonly(
        "lines",
        [](const att::Nuclide &n) {
            py::list list;
            for (const att::NuclideLine &l : n.lines())
                list.append(py::make_tuple(l.energy, l.yield, std::string(l.kind), std::string(l.origin)));
            return list;
        },
        "The photon lines from 1 keV: (energy_keV, photons_per_decay, kind, origin) tuples; kind \"g\"\n"
        "(gamma), \"g511\" (annihilation) or an X-ray's (\"XKa1\", \"XL\", ...).");
    cls.def(
        "air_kerma_rate_constant",
        [](const att::Nuclide &n, const py::object &cutoff) {
            const double from = cutoff.is_none() ? 0 : AsDouble(cutoff, "cutoff", ParseKeV);
            return Core([&] { return n.AirKermaRateConstant(from); });
        },
        py::kw_only(), py::arg("cutoff") = py::none(),
        "air_kerma_rate_constant(*, cutoff=None): uGy m2/(h MBq), in vacuo, of the lines from cutoff\n"
        "(keV, or a text) up.");
    cls.def("__repr__", [](const att::Nuclide &n) { return "Nuclide('" + std::string(n.key()) + "')"; });
    module.def(
        "nuclides",
        [](const std::string &search) {
            py::list list;
            for (const att::Nuclide &n : att::SearchNuclides(search))
                list.append(py::cast(n));
            return list;
        },
        py::arg("search") = "", "nuclides(search=\"\"): the nuclides whose key or element holds the word.");
}

}  // namespace attpy
