// A source planned from a request: the emitter, its shape and the question at each place.
#include <att/request/source_plan.h>

#include <optional>
#include <utility>

#include <att/sources/emitter.h>
#include <att/text/error.h>

namespace att {

namespace {

// Runs a step whose failure is of an option: said with the option's name.
template <typename Step>
auto Of(const char *option, Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const RequestError &) {
        throw;
    } catch (const Error &error) {
        throw RequestError(error.what(), option, false, error.kind());
    }
}

// What emits: the lines of the file (photons per second, or yields with --activity), or the
// nuclides with their chains. The question's cutoff and the lines it left out are set here.
std::unique_ptr<Source> Emitter(const Request &r, const std::function<SourceLinesRead()> &read_lines,
                                SourceQuestion *q, ActivityPer *per, std::vector<SummaryItem> *said,
                                std::vector<std::string> *warnings)
{
    if (r.source) {
        SourceLinesRead read = read_lines();
        return std::make_unique<PointSource>(
            LinesSource(std::move(read.lines), read.read, read.name, r.activity, q->cutoff, warnings));
    }
    NuclideOptions options;
    options.activity = r.activity;
    options.per = r.activity_per;
    options.decay = r.decay;
    options.cutoff = q->cutoff;
    options.chain = r.chain.value_or(ChainMode::kEquilibrium);
    NuclideSource n = Of("--nuclide", [&] { return NuclidesSource(NuclideAmounts(r.nuclides), options); });
    *per = n.per;
    *said = std::move(n.said);
    q->cutoff = n.cutoff;
    q->below_cutoff = std::move(n.below_cutoff);
    warnings->insert(warnings->end(), n.warnings.begin(), n.warnings.end());
    return std::make_unique<PointSource>(std::move(n.source));
}

}  // namespace

SourcePlan PlanSource(const Request &r, std::vector<Layer> layers, const std::function<SourceLinesRead()> &read_lines,
                      std::vector<std::string> *warnings)
{
    SourcePlan plan;
    SourceQuestion q;
    q.layers = PlanSourceLayers(r, std::move(layers));
    q.cutoff = PlanCutoff(r);  // a nuclide source's, 20 keV by default
    ActivityPer per = r.activity_per;  // of the activities, as given
    plan.source = Emitter(r, read_lines, &q, &per, &plan.said, warnings);
    plan.lines_given = plan.source->lines().size();
    // With --shape, the lines spread over it.
    if (const std::optional<ShapePlan> shape = PlanShape(r))
        plan.source = Of("--shape", [&] { return SpreadSource(*plan.source, *shape, r.tolerance, &plan.said, per); });
    else
        CheckWholeActivity(per);
    q.lookup = r.conditions.lookup;
    q.options.rule = r.conditions.layer_rule;
    q.options.dose = r.dose.value_or(DoseQuantity::kAirKerma);
    q.options.air = r.air;
    q.options.buildup_medium = PlanBuildupMedium(r);
    q.unit = r.unit;
    q.transport = r.transport;
    if (r.target) {
        try {
            std::tie(q.options.dose, q.target) = ParseDoseRate(*r.target, r.dose);
        } catch (const Error &error) {
            throw RequestError(error.what(), "--target", true);
        }
    }
    // A question for each distance, or each point.
    for (const double distance : r.distances) {
        plan.places.push_back(q);
        plan.places.back().distance = distance;
    }
    for (const Point3 &point : r.points) {
        plan.places.push_back(q);
        plan.places.back().point = point;
    }
    return plan;
}

std::vector<SourceReport> ReportPlaces(const SourcePlan &plan)
{
    std::vector<SourceReport> reports;
    for (const SourceQuestion &q : plan.places)
        reports.push_back(ReportSource(*plan.source, q, plan.said));
    return reports;
}

}  // namespace att
