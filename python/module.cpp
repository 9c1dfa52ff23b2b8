// The Python module attenuation: the core's materials and quantities over NumPy arrays.

#include "binding.h"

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

    attpy::DefineMaterial(module);
    attpy::DefineStack(module);
    attpy::DefineSpectrum(module);
    attpy::DefineSource(module);
    attpy::DefineNuclide(module);
    attpy::DefineBarrier(module);
    attpy::DefineTransport(module);
    module.attr("__version__") = ATT_VERSION;
}
