// The transport where it is not built in (the web page, which does not run it): asked for, it says
// so. Its tables of the atoms' form factors and scattering functions stay out of the page with it.

#include <att/text/error.h>
#include <att/transport/transport.h>

namespace att {

TransportResult Transport(const TransportProblem &)
{
    throw Error("the photon transport is not run here: attcalc --transport or Python's transport() run it");
}

}  // namespace att
