// The steps every barrier takes, and the barriers of several sources.
#include <att/rooms/room_kind.h>

#include <cmath>
#include <string>
#include <vector>

#include <att/text/error.h>
#include <att/text/number.h>

#include "room_steps.h"

namespace att {

void CheckPoint(const BarrierQuestion &q)
{
    if (!(q.distance > 0) || !std::isfinite(q.distance))
        throw Error("bad distance " + NumberText(q.distance) + " m: a distance is a positive number");
    if (!(q.goal > 0) || !std::isfinite(q.goal))
        throw Error("bad design goal " + NumberText(q.goal) + " mGy/week: a goal is a positive air kerma a week "
                    "(0.1 mGy/week for a controlled area, 0.02 for an uncontrolled one)");
    if (!(q.occupancy > 0 && q.occupancy <= 1))
        throw Error("bad occupancy " + NumberText(q.occupancy) + ": a fraction above 0 and at most 1");
}

void MeetGoal(const BarrierQuestion &q, BarrierAnswer *a)
{
    const double allowed = q.goal / q.occupancy;
    a->transmission = allowed / a->kerma_unshielded;
    a->steps.push_back("B = (P/T) / K(0) = (" + Step(q.goal) + " / " + Step(q.occupancy) + ") mGy/week / " +
                       Step(a->kerma_unshielded) + " mGy/week = " + Step(a->transmission));
    if (a->transmission >= 1)
        a->warnings.push_back("the unshielded air kerma (" + NumberText(a->kerma_unshielded, 4) +
                              " mGy/week) already meets P/T (" + NumberText(allowed, 4) +
                              " mGy/week): no barrier is needed, thickness 0");
}

BarrierAnswer SolveBarrierAs(const RoomKind &kind, const BarrierQuestion &q)
{
    BarrierAnswer a;
    kind.Unshielded(q, &a);
    MeetGoal(q, &a);
    std::vector<std::string> materials = q.materials;
    if (materials.empty())
        materials.push_back(kind.DefaultMaterial());
    for (const std::string &name : materials)
        a.thicknesses.push_back(kind.ThicknessOf(q, &a, name));
    return a;
}

BarrierAnswer SolveBarrier(const BarrierQuestion &q)
{
    return SolveBarrierAs(XrayRoom(), q);
}

BarrierAnswer SolveBarrierOfSources(const std::vector<BarrierQuestion> &sources)
{
    if (sources.empty())
        throw Error("a barrier with no source");
    if (sources.size() == 1)
        return SolveBarrier(sources[0]);
    std::vector<BarrierAnswer> each;
    for (const BarrierQuestion &q : sources) {
        if (q.goal != sources[0].goal || q.occupancy != sources[0].occupancy)
            throw Error("the sources of one barrier have one design goal and occupancy: " + NumberText(q.goal) + "/" +
                        NumberText(q.occupancy) + " is not " + NumberText(sources[0].goal) + "/" +
                        NumberText(sources[0].occupancy));
        each.push_back(SolveBarrier(q));
    }
    BarrierAnswer a;
    a.workload = each[0].workload;
    std::string sum;
    for (std::size_t i = 0; i < each.size(); ++i) {
        a.kerma_unshielded += each[i].kerma_unshielded;
        a.patients += each[i].patients;
        sum += (i ? " + " : "") + Step(each[i].kerma_unshielded);
        for (const std::string &step : each[i].steps)
            if (step.rfind("K(0)", 0) == 0)
                a.steps.push_back("source " + std::to_string(i + 1) + " (" + each[i].workload + "): " + step);
    }
    const double allowed = sources[0].goal / sources[0].occupancy;
    a.transmission = allowed / a.kerma_unshielded;
    a.steps.push_back("K(0) = " + sum + " = " + Step(a.kerma_unshielded) + " mGy/week; P/T = " + Step(allowed) +
                      " mGy/week");
    // Each material: sum_i K_i(0) B_i(x + x_pre,i) = P/T, the sum falling with x, by bisection.
    for (std::size_t m = 0; m < each[0].thicknesses.size(); ++m) {
        BarrierThickness t = each[0].thicknesses[m];
        const auto through = [&](double x) {
            double k = 0;
            for (const BarrierAnswer &s : each)
                k += s.kerma_unshielded * s.thicknesses[m].model->Transmission(x + s.thicknesses[m].preshielding);
            return k;
        };
        const double high = *ThicknessMeeting(through, allowed, 1e-12, HUGE_VAL);
        t.thickness = t.total = high;
        t.preshielding = 0;
        std::string terms;
        for (std::size_t i = 0; i < each.size(); ++i)
            terms += (i ? " + " : "") + Step(each[i].kerma_unshielded) + " B" + std::to_string(i + 1) + "(" +
                     Step(high + each[i].thicknesses[m].preshielding) + " mm)";
        a.steps.push_back("x of " + t.key + ": " + terms + " = " + Step(through(high)) + " mGy/week at x = " +
                          Step(high) + " mm (each B past its source's own preshielding)");
        a.thicknesses.push_back(t);
    }
    if (a.transmission >= 1)
        a.warnings.push_back("the unshielded air kerma (" + NumberText(a.kerma_unshielded, 4) +
                             " mGy/week) already meets P/T (" + NumberText(allowed, 4) +
                             " mGy/week): no barrier is needed, thickness 0");
    return a;
}

}  // namespace att
