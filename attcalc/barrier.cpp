// attcalc --barrier: the barrier of a diagnostic X-ray room, as the core solves it.
#include <getopt.h>

#include <string>

#include <att/barrier.h>
#include <att/error.h>
#include <att/source_report.h>

#include "attcalc.h"

namespace attcalc {

int RunBarrier(int argc, char **argv, const Settings &s)
{
    (void)argv;
    if (optind < argc)
        Usage("--barrier takes no material or energies: give the barrier's materials with --material");
    att::BarrierQuestion q;
    q.beam = *s.barrier;
    q.workload = *s.workload;
    q.patients = s.patients;
    q.workload_total = s.workload_total;
    q.distance = s.distances[0] / 100;
    q.occupancy = s.occupancy.value_or(1);
    q.use = s.use;
    q.goal = *s.goal;
    q.kerma_per_patient = s.kerma_per_patient;
    q.scatter = s.scatter.value_or(att::ScatterAngle::kSide);
    q.preshielding = s.preshielding.value_or("");
    q.materials = s.barrier_materials;
    att::BarrierAnswer a;
    try {
        a = att::SolveBarrier(q);
    } catch (const att::Error &error) {
        Refuse(error);
    }
    Warn(a.warnings);
    Write(att::SummaryText(att::BarrierSummary(q, a), s.precision, s.csv));
    FlushResults();
    return 0;
}

}  // namespace attcalc
