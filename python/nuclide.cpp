// attenuation.Nuclide and attenuation.nuclides(): radionuclides by name and their photon lines.

#include <att/sources/nuclide.h>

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
        [](const att::Nuclide &n, const py::object &cutoff, const std::string &chain) {
            const double from = cutoff.is_none() ? att::kDefaultCutoff : AsDouble(cutoff, "cutoff", ParseKeV);
            return Core([&] {
                return att::AirKermaRateConstant(n, from, att::ParseChainMode(chain));
            });
        },
        py::kw_only(), py::arg("cutoff") = py::none(), py::arg("chain") = "equilibrium",
        "air_kerma_rate_constant(*, cutoff=None, chain=\"equilibrium\"): uGy m2/(h MBq), in vacuo, of the\n"
        "lines from cutoff (keV, or a text; 20 keV by default, as PointSource.nuclide and attcalc take it)\n"
        "up, with the descendants in equilibrium as a source counts them, or chain=\"parent\" for the\n"
        "nuclide's own file alone.");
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
