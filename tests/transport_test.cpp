// The transport calculation: against the standard's buildup factors with few histories (the full
// table is bench/transport_bench's), its variance reduction against the analog game, the same
// answer for any number of threads, the geometries' consistency, and what it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <att/beams/buildup.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/transport/transport.h>

namespace {

// |a - b| within n combined standard errors plus a fraction of b.
void ExpectAgree(double a, double a_err, double b, double b_err, double n, double fraction, const std::string &what)
{
    EXPECT_LE(std::fabs(a - b), n * std::hypot(a * a_err, b * b_err) + fraction * std::fabs(b))
        << what << ": " << a << " +- " << a * a_err << " against " << b << " +- " << b * b_err;
}

// The exposure buildup factors of the standard (data/ans643-buildup-tabulated.tsv; lead by its GP
// fit) at 1, 5, 10 and 20 mean free paths. The concrete is the standard's (NBS 04).
TEST(Transport, TheStandardsBuildupFactors)
{
    const struct {
        const char *medium;
        double energy;
        double b[4];
        double fraction;  // allowed beyond 4 standard errors
    } kTable[] = {
        {"water", 100, {4.55, 65.2, 321, 2170}, 0.1},
        {"water", 1000, {2.08, 10.1, 26.1, 74.0}, 0.1},
        {"water", 10000, {1.37, 2.53, 3.86, 6.38}, 0.1},
        {"concrete-ordinary-nbs-04", 500, {2.27, 12.2, 36.4, 131}, 0.1},
        {"concrete-ordinary-nbs-04", 3000, {1.67, 4.61, 8.71, 17.7}, 0.1},
        {"Fe", 100, {1.4, 2.07, 2.61, 3.33}, 0.1},
        {"Fe", 1000, {1.85, 6.74, 15.8, 41.3}, 0.1},
        {"Pb", 500, {0, 0, 0, 0}, 0.1},
        {"Pb", 10000, {0, 0, 0, 0}, 0.1},
        // Next to lead's K edge the buildup rests on the K X-rays, and the cross sections of the
        // standard's time differ from XCOM's there: 11 % above at 1 mfp, 17-23 % below deeper.
        {"Pb", 100, {0, 0, 0, 0}, 0.3},
    };
    std::vector<double> deviations;
    for (const auto &row : kTable) {
        const att::Material m = att::Resolve(row.medium);
        const att::BuildupFactors gp(m, att::BuildupResponse::kExposure);
        const att::TransportResult r = att::TransportPointBuildup(m, row.energy, {1, 5, 10, 20}, 3000, 11);
        ASSERT_EQ(r.tallies.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            const double depth = r.tallies[k].depth;
            const double reference = row.b[k] > 0 ? row.b[k] : gp.At(row.energy, depth);
            const att::TransportTally &t = r.tallies[k];
            ExpectAgree(t.Buildup(), t.rel_err[0], reference, 0, 4, row.fraction,
                        std::string(row.medium) + " " + std::to_string(row.energy) + " keV " +
                            std::to_string(depth) + " mfp");
            if (row.fraction <= 0.1)
                deviations.push_back(std::fabs(t.Buildup() / reference - 1));
        }
    }
    std::sort(deviations.begin(), deviations.end());
    EXPECT_LT(deviations[deviations.size() / 2], 0.03);
}

// The library's concrete (NIST's, half the calcium and iron of NBS 04) is not the standard's: at
// low energies its own B is well above the NBS 04 data (by 35 % at 100 keV and 5 mfp), and the
// kernel's B for it, from its equivalent Z, agrees with its transport.
TEST(Transport, TheLibrarysConcreteTakesItsOwnBuildup)
{
    const att::Material concrete = att::Resolve("concrete");
    const att::BuildupFactors kernel(concrete, att::BuildupResponse::kExposure);
    const att::BuildupFactors nbs04(att::Resolve("concrete-ordinary-nbs-04"), att::BuildupResponse::kExposure);
    for (const double energy : {100.0, 200.0}) {
        const att::TransportResult r = att::TransportPointBuildup(concrete, energy, {5}, 10000, 11);
        const att::TransportTally &t = r.tallies[0];
        ExpectAgree(kernel.At(energy, t.depth), 0, t.Buildup(), t.rel_err[0], 3, 0.05,
                    "concrete " + std::to_string(energy) + " keV");
        EXPECT_GT(t.Buildup(), 1.1 * nbs04.At(energy, t.depth)) << energy;
    }
}

// The variance reduction keeps the answer: the analog game and the weighted one at 5 mfp, with
// fluorescence (lead above its K edge), pair production and bremsstrahlung (iron at 6 MeV), and
// through two layers of slabs.
TEST(Transport, VarianceReductionIsFair)
{
    struct Case {
        att::TransportProblem problem;
        const char *what;
    };
    std::vector<Case> cases;
    for (const auto &[medium, energy] : {std::pair<const char *, double>{"water", 1000}, {"Pb", 100}, {"Fe", 6000}}) {
        att::TransportProblem p = att::PointBuildupProblem(att::Resolve(medium), energy, {5});
        p.coherent = p.binding = p.l_fluorescence = p.bremsstrahlung = true;  // all of the physics
        cases.push_back({p, medium});
    }
    att::TransportProblem slab;
    slab.geometry = att::TransportGeometry::kSlabs;
    slab.layers = {{att::Resolve("concrete"), 10}, {att::Resolve("Fe"), 3}};
    slab.lines = {{662, 1}};
    cases.push_back({slab, "concrete + iron slabs"});
    for (Case &c : cases) {
        c.problem.histories = 20000;
        c.problem.variance_reduction = true;
        const att::TransportResult weighted = att::Transport(c.problem);
        c.problem.variance_reduction = false;
        c.problem.histories = 200000;
        const att::TransportResult analog = att::Transport(c.problem);
        const att::TransportTally &w = weighted.tallies.back(), &a = analog.tallies.back();
        EXPECT_LT(a.rel_err[0], 0.05) << c.what;
        ExpectAgree(w.value[0], w.rel_err[0], a.value[0], a.rel_err[0], 3.5, 0, c.what);
    }
}

TEST(Transport, TheSeedGivesTheAnswerOnAnyThreads)
{
    att::TransportProblem p = att::PointBuildupProblem(att::Resolve("Pb"), 1000, {2, 6});
    p.histories = 3000;
    p.seed = 3;
    std::vector<double> values;
    for (const int threads : {1, 2, 3}) {
        p.threads = threads;
        const att::TransportResult r = att::Transport(p);
        EXPECT_EQ(r.threads, threads);
        values.push_back(r.tallies[1].value[0]);
        EXPECT_EQ(r.tallies[1].value[0], values.front()) << threads << " threads";
        EXPECT_EQ(r.tallies[1].rel_err[0], att::Transport(p).tallies[1].rel_err[0]);
    }
    p.seed = 4;
    EXPECT_NE(att::Transport(p).tallies[1].value[0], values.front());
}

// One medium cut into shells is the same medium; what lies beyond the last shell scatters back;
// through a thin slab the beam is the narrow beam, in air kerma and in H*(10); lead's K X-rays show
// in the spectrum behind it.
TEST(Transport, GeometriesHoldTogether)
{
    const att::Material water = att::Resolve("water"), lead = att::Resolve("Pb");
    att::TransportProblem one;
    one.layers = {{water, 30}};
    one.lines = {{1000, 1}};
    one.histories = 20000;
    att::TransportProblem cut = one;
    cut.layers = {{water, 10}, {water, 12}, {water, 8}};
    const att::TransportTally a = att::Transport(one).tallies[0], b = att::Transport(cut).tallies[0];
    EXPECT_NEAR(a.uncollided[0], b.uncollided[0], 1e-12 * a.uncollided[0]);
    ExpectAgree(a.value[0], a.rel_err[0], b.value[0], b.rel_err[0], 4, 0, "water cut into three shells");

    att::TransportProblem bare = one;
    bare.beyond = att::TransportBeyond::kNothing;
    const att::TransportTally c = att::Transport(bare).tallies[0];
    EXPECT_LT(c.Buildup(), a.Buildup() * 0.97) << "no backscatter from beyond";

    att::TransportProblem thin;
    thin.geometry = att::TransportGeometry::kSlabs;
    thin.layers = {{lead, 0.01}};
    thin.lines = {{662, 1}};
    thin.responses = {att::DoseQuantity::kAirKerma, att::DoseQuantity::kHstar10};
    thin.histories = 20000;
    const att::TransportResult t = att::Transport(thin);
    EXPECT_NEAR(t.tallies[0].Buildup(0), 1, 0.02);
    EXPECT_NEAR(t.tallies[0].Buildup(1), 1, 0.02);

    // K X-rays of lead in the spectrum behind it.
    att::TransportProblem k = att::PointBuildupProblem(lead, 100, {3});
    k.spectrum_bins = 100;
    k.histories = 5000;
    const att::TransportResult ks = att::Transport(k);
    const std::vector<double> &s = ks.tallies[0].spectrum;
    ASSERT_EQ(s.size(), 100u);
    EXPECT_GT(s[74], 10 * s[60]) << "the K-alpha lines at 72.8 and 75.0 keV";
}

TEST(Transport, RefusesWhatItCannotDo)
{
    const att::Material lead = att::Resolve("Pb");
    att::TransportProblem p;
    p.layers = {{lead, 1}};
    p.lines = {{1000, 1}};
    p.histories = 10;
    const auto refused = [](att::TransportProblem q) {
        EXPECT_THROW(att::Transport(q), att::Error);
    };
    att::TransportProblem q = p;
    q.layers.clear();
    refused(q);
    q = p;
    q.layers[0].thickness = 0;
    refused(q);
    q = p;
    q.layers[0].material = att::Resolve("H2O");  // no density
    refused(q);
    q = p;
    q.lines = {{3, 1}};  // below the cutoff
    refused(q);
    q = p;
    q.lines.clear();
    refused(q);
    q = p;
    q.histories = 0;
    refused(q);
    q = p;
    q.geometry = att::TransportGeometry::kSlabs;
    q.tallies = {2};  // beyond the slabs, where nothing is
    refused(q);
    q = p;
    q.lines = {{20000, 1}};
    q.responses = {att::DoseQuantity::kHstar10};  // tabulated to 10 MeV
    refused(q);
    q = p;
    q.bias = {1, 2};
    refused(q);
    EXPECT_THROW(att::TransportPointBuildup(lead, 1000, {0}, 100), att::Error);
    EXPECT_THROW(att::ParseTransportGeometry("cube"), att::Error);
}

}  // namespace
