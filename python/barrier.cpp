// attenuation.Barrier: a barrier of a diagnostic X-ray room, solved by the core as attcalc
// --barrier solves it.
#include <map>
#include <string>
#include <vector>

#include <att/rooms/barrier.h>
#include <att/request/room_request.h>
#include <att/sources/source_report.h>
#include <att/text/units.h>

#include "binding.h"

namespace attpy {

namespace {

struct Barrier {
    att::BarrierQuestion question;
    att::BarrierAnswer answer;
};

// A thickness of each material of the answer (mm), by its key.
std::map<std::string, double> ByMaterial(const att::BarrierAnswer &a, double att::BarrierThickness::*member)
{
    std::map<std::string, double> t;
    for (const att::BarrierThickness &x : a.thicknesses)
        t[x.key] = x.*member;
    return t;
}

// A fraction given as a number or as the report prints it ("1/5").
double Fraction(const py::object &x, const char *what)
{
    if (py::isinstance<py::str>(x))
        return Core([&] { return att::ParseFraction(x.cast<std::string>(), what); });
    return AsDouble(x, what);
}

}  // namespace

void DefineBarrier(py::module_ &module)
{
    py::class_<Barrier> barrier(module, "Barrier",
                                "A barrier of a diagnostic X-ray room, by the broad-beam transmission fits of its\n"
                                "workload (as attcalc --barrier): the unshielded air kerma a week at the point, the\n"
                                "transmission that meets the design goal over the occupancy, and each material's\n"
                                "thickness.");
    barrier.def(
        py::init([](const std::string &beam, const std::string &workload, const py::object &distance,
                    const py::object &goal, const py::object &patients, const py::object &workload_total,
                    const py::object &occupancy, const py::object &use, const py::object &preshielding,
                    const py::object &materials, const py::object &kerma_per_patient, const std::string &scatter) {
            Barrier b;
            att::BarrierQuestion &q = b.question;
            if (beam != "primary" && beam != "secondary")
                throw py::value_error("bad barrier " + att::Quoted(beam) + ": primary or secondary");
            q.beam = beam == "primary" ? att::BarrierBeam::kPrimary : att::BarrierBeam::kSecondary;
            q.workload = workload;
            // A distance in m as a number, or a length with its unit.
            q.distance = py::isinstance<py::str>(distance)
                             ? AsDouble(distance, "distance", att::ParseDistance) / 100
                             : AsDouble(distance, "distance");
            q.goal = py::isinstance<py::str>(goal) ? Core([&] { return att::ParseGoal(goal.cast<std::string>()); })
                                                   : AsDouble(goal, "goal");
            if (!patients.is_none())
                q.patients = AsDouble(patients, "patients");
            if (!workload_total.is_none())
                q.workload_total = AsDouble(workload_total, "workload");
            q.occupancy = Fraction(occupancy, "occupancy");
            if (!use.is_none())
                q.use = Fraction(use, "use factor");
            if (!preshielding.is_none())
                q.preshielding = preshielding.cast<std::string>();
            if (py::isinstance<py::str>(materials))
                q.materials = {materials.cast<std::string>()};
            else
                q.materials = materials.cast<std::vector<std::string>>();
            if (!kerma_per_patient.is_none())
                q.kerma_per_patient = AsDouble(kerma_per_patient, "air kerma per patient");
            if (scatter != "side" && scatter != "forward")
                throw py::value_error("bad scatter " + att::Quoted(scatter) + ": side or forward");
            q.scatter = scatter == "side" ? att::ScatterAngle::kSide : att::ScatterAngle::kForward;
            b.answer = Core([&] { return att::SolveBarrier(q); });
            return b;
        }),
        py::arg("beam"), py::arg("workload"), py::kw_only(), py::arg("distance"), py::arg("goal"),
        py::arg("patients") = py::none(), py::arg("workload_total") = py::none(), py::arg("occupancy") = 1,
        py::arg("use") = py::none(), py::arg("preshielding") = py::none(), py::arg("materials") = "lead",
        py::arg("kerma_per_patient") = py::none(), py::arg("scatter") = "side",
        "Barrier(beam, workload, *, distance, goal, patients=None, workload_total=None, occupancy=1,\n"
        "use=None, preshielding=None, materials='lead', kerma_per_patient=None, scatter='side'):\n"
        "beam 'primary' or 'secondary'; distance in m (or a text with its unit, '2.5m'); goal in\n"
        "mGy/week (or '0.1mGy/week'); occupancy and use as numbers or fractions ('1/5');\n"
        "preshielding 'receptor', 'cross-table' or '0.85mm', '72mm concrete'; materials a name or a\n"
        "list of them (lead, concrete, gypsum, steel, glass, wood).");
    barrier.def_property_readonly("workload", [](const Barrier &b) { return b.answer.workload; });
    barrier.def_property_readonly("kerma_per_patient", [](const Barrier &b) { return b.answer.kerma_per_patient; },
                                  "K1, mGy per patient at 1 m");
    barrier.def_property_readonly("patients", [](const Barrier &b) { return b.answer.patients; });
    barrier.def_property_readonly("kerma_unshielded", [](const Barrier &b) { return b.answer.kerma_unshielded; },
                                  "K(0), mGy a week at the point");
    barrier.def_property_readonly("transmission", [](const Barrier &b) { return b.answer.transmission; });
    barrier.def_property_readonly(
        "thickness", [](const Barrier &b) { return ByMaterial(b.answer, &att::BarrierThickness::thickness); },
        "the barrier to build of each material, mm (less the preshielding)");
    barrier.def_property_readonly(
        "total", [](const Barrier &b) { return ByMaterial(b.answer, &att::BarrierThickness::total); },
        "each material's thickness with the preshielding, mm");
    barrier.def_property_readonly("steps", [](const Barrier &b) { return b.answer.steps; });
    barrier.def_property_readonly("warnings", [](const Barrier &b) { return b.answer.warnings; });
    barrier.def(
        "summary",
        [](const Barrier &b, int precision) {
            return att::SummaryText(att::BarrierSummary(b.question, b.answer), precision, false);
        },
        py::arg("precision") = 6, "the summary attcalc --barrier prints, to the precision");

    py::class_<att::Room> room(module, "Room",
                               "A room's barriers, from the text of a room file (as attcalc --room reads it: a\n"
                               "line a barrier, its name, a colon and the options of attcalc --barrier).");
    room.def(py::init([](const std::string &text) { return Core([&] { return att::ReadRoom(text, "the room"); }); }),
             py::arg("text"));
    room.def_property_readonly(
        "barriers",
        [](const att::Room &r) {
            py::list list;
            for (const att::RoomBarrier &b : r.barriers) {
                py::dict d;
                d["name"] = b.name;
                d["sources"] = b.sources.size();
                d["kerma_unshielded"] = b.answer.kerma_unshielded;
                d["transmission"] = b.answer.transmission;
                d["thickness"] = ByMaterial(b.answer, &att::BarrierThickness::thickness);
                d["total"] = ByMaterial(b.answer, &att::BarrierThickness::total);
                d["warnings"] = b.answer.warnings;
                list.append(d);
            }
            return list;
        },
        "each barrier: name, sources, kerma_unshielded (mGy/week), transmission, thickness and total\n"
        "(mm of each material), warnings");
    room.def(
        "table", [](const att::Room &r, int precision, bool csv) { return att::RoomTable(r, precision, csv); },
        py::arg("precision") = 6, py::arg("csv") = false, "the table attcalc --room prints");
}

}  // namespace attpy
