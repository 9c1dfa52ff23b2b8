// The transport calculation against the standard's buildup factors, its speed, and the buildup of
// two layers against the rules of layers.
//
//   transport_bench ans DATA_FILE [HISTORIES]   water, concrete and iron against the tabulated
//       exposure buildup factors (DATA_FILE: data/ans643-buildup-tabulated.tsv), lead against its
//       GP fit, at 0.1, 0.5, 1, 3 and 10 MeV and 1, 5, 10 and 20 mean free paths: each value, then
//       the median, 90th percentile and worst deviation per medium and per energy, beyond
//       statistics (|deviation| less two standard errors, not below 0) and as it is
//   transport_bench speed [THREADS]             water and lead at 1 MeV and 10 mfp: the time to 1 %
//       and 2 %, and the figure of merit
//   transport_bench bremsstrahlung [HISTORIES]  the four media at 1, 3 and 10 MeV: B without and
//       with the electrons' bremsstrahlung
//   transport_bench layers [HISTORIES]          pairs of water, concrete, iron and lead at 0.3, 1, 3
//       and 10 MeV, 2.5 + 2.5, 5 + 5 and 10 + 10 mean free paths: the transported B (the standard's
//       physics) against Broder's rule and the last layer's
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <att/beams/buildup.h>
#include <att/materials/library.h>
#include <att/transport/transport.h>

namespace {

const double kEnergies[] = {100, 500, 1000, 3000, 10000};
const double kDepths[] = {1, 5, 10, 20};

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const double at = p * (v.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    return i + 1 < v.size() ? v[i] + (at - i) * (v[i + 1] - v[i]) : v.back();
}

struct Deviation {
    double raw, beyond;
};

void Summarise(const char *what, const std::map<std::string, std::vector<Deviation>> &groups)
{
    std::printf("\n%-14s %8s %8s %8s   %8s %8s %8s  (%%: beyond statistics | as it is)\n", what, "median", "p90",
                "worst", "median", "p90", "worst");
    for (const auto &[key, d] : groups) {
        std::vector<double> beyond, raw;
        for (const Deviation &x : d) {
            beyond.push_back(100 * x.beyond);
            raw.push_back(100 * std::fabs(x.raw));
        }
        std::printf("%-14s %8.1f %8.1f %8.1f   %8.1f %8.1f %8.1f\n", key.c_str(), Percentile(beyond, 0.5),
                    Percentile(beyond, 0.9), Percentile(beyond, 1), Percentile(raw, 0.5), Percentile(raw, 0.9),
                    Percentile(raw, 1));
    }
}

// A first run, then as many histories as bring the deepest tally to 2 % (at most 50 times as many).
att::TransportResult ToTwoPerCent(att::TransportProblem p, long histories, double &seconds)
{
    p.histories = histories;
    att::TransportResult r = att::Transport(p);
    seconds += r.seconds;
    const double err = r.tallies.back().rel_err[0];
    if (err > 0.02) {
        p.histories = static_cast<long>(histories * std::min(50.0, std::pow(err / 0.02, 2)));
        p.seed = 2;
        r = att::Transport(p);
        seconds += r.seconds;
    }
    return r;
}

// The standard's concrete is NBS 04 ordinary concrete (the library's "concrete" is NIST's).
const char *Short(const char *name) { return std::string(name).rfind("concrete", 0) == 0 ? "concrete" : name; }

int Ans(const char *path, long histories)
{
    // medium, energy keV, depth -> B
    std::map<std::tuple<std::string, double, double>, double> table;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "transport_bench: cannot read %s\n", path);
        return 1;
    }
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string c; std::getline(s, c, '\t');)
            cells.push_back(c);
        if (cells.size() < 7 || cells[1] != "exposure")
            continue;
        table[{cells[0], std::atof(cells[3].c_str()) * 1000, std::atof(cells[4].c_str())}] = std::atof(cells[6].c_str());
    }
    const struct {
        const char *name, *table;
    } kMedia[] = {{"water", "Water"}, {"concrete-ordinary-nbs-04", "Concrete"}, {"Fe", "Iron"}, {"Pb", ""}};
    std::map<std::string, std::vector<Deviation>> by_medium, by_energy, all;
    std::printf("%-9s %6s %5s %9s %9s %7s %8s\n", "medium", "MeV", "mfp", "B_ref", "B_mc", "err_%", "dev_%");
    double seconds = 0;
    for (const auto &medium : kMedia) {
        const att::Material m = att::Resolve(medium.name);
        const att::BuildupFactors gp(m, att::BuildupResponse::kExposure);
        for (const double e : kEnergies) {
            const std::vector<double> depths(std::begin(kDepths), std::end(kDepths));
            att::TransportProblem p = att::PointBuildupProblem(m, e, depths);
            const att::TransportResult r = ToTwoPerCent(p, histories, seconds);
            for (std::size_t k = 0; k < r.tallies.size(); ++k) {
                const double depth = kDepths[k];
                double ref = 0;
                if (*medium.table) {
                    const auto it = table.find({medium.table, e, depth});
                    if (it == table.end())
                        continue;
                    ref = it->second;
                } else {
                    ref = gp.At(e, depth);
                }
                const att::TransportTally &t = r.tallies[k];
                const double b = t.Buildup(), err = t.rel_err[0];
                const double raw = b / ref - 1;
                const Deviation d{raw, std::max(0.0, std::fabs(raw) - 2 * err * b / ref)};
                std::printf("%-9s %6g %5g %9.4g %9.4g %7.2f %+8.1f\n", Short(medium.name), e / 1000, depth, ref, b, 100 * err,
                            100 * raw);
                char energy[32];
                std::snprintf(energy, sizeof energy, "%g MeV", e / 1000);
                by_medium[Short(medium.name)].push_back(d);
                by_energy[energy].push_back(d);
                all["all"].push_back(d);
            }
        }
    }
    Summarise("medium", by_medium);
    Summarise("energy", by_energy);
    Summarise("", all);
    std::printf("\n%ld histories a case, %.0f s in all\n", histories, seconds);
    return 0;
}

// B with and without the electrons' bremsstrahlung (otherwise the standard's physics).
int Bremsstrahlung(long histories)
{
    const char *kMedia[] = {"water", "concrete-ordinary-nbs-04", "Fe", "Pb"};
    std::printf("%-9s %5s %5s %9s %9s %7s\n", "medium", "MeV", "mfp", "B_without", "B_with", "with/without");
    for (const char *name : kMedia) {
        const att::Material m = att::Resolve(name);
        for (const double e : {1000.0, 3000.0, 10000.0}) {
            const std::vector<double> depths(std::begin(kDepths), std::end(kDepths));
            att::TransportProblem p = att::PointBuildupProblem(m, e, depths);
            double seconds = 0;
            p.bremsstrahlung = false;
            const att::TransportResult without = ToTwoPerCent(p, histories, seconds);
            p.bremsstrahlung = true;
            const att::TransportResult with = ToTwoPerCent(p, histories, seconds);
            for (std::size_t k = 0; k < depths.size(); ++k) {
                const double a = without.tallies[k].Buildup(), b = with.tallies[k].Buildup();
                std::printf("%-9s %5g %5g %9.4g %9.4g %7.3f +- %.3f\n", Short(name), e / 1000, depths[k], a, b, b / a,
                            b / a * std::hypot(without.tallies[k].rel_err[0], with.tallies[k].rel_err[0]));
            }
        }
    }
    return 0;
}

int Speed(int threads)
{
    const struct {
        const char *name;
        double goal;
    } kCases[] = {{"water", 0.01}, {"Pb", 0.02}};
    for (const auto &c : kCases) {
        const att::Material m = att::Resolve(c.name);
        // A short run for the figure of merit, then the histories it says reach the goal.
        att::TransportResult r = att::TransportPointBuildup(m, 1000, {10}, 2000, 1, threads);
        const double fom = r.FigureOfMerit() * r.seconds;  // per history-second ratio is what scales
        long n = static_cast<long>(2000 * std::pow(r.tallies[0].rel_err[0] / c.goal, 2) * 1.1) + 1;
        (void)fom;
        r = att::TransportPointBuildup(m, 1000, {10}, n, 2, threads);
        std::printf("%-6s 1 MeV 10 mfp: B %.4g +- %.2f %% from %ld histories in %.2f s on %d threads, FOM %.3g /s\n",
                    c.name, r.tallies[0].Buildup(), 100 * r.tallies[0].rel_err[0], n, r.seconds, r.threads,
                    r.FigureOfMerit());
    }
    return 0;
}

int Layers(long histories)
{
    const char *kMedia[] = {"water", "concrete", "Fe", "Pb"};
    const double kLayerEnergies[] = {300, 1000, 3000, 10000};
    const double kHalves[] = {2.5, 5, 10};
    std::printf("%-18s %5s %5s %9s %9s %7s %9s %9s\n", "first + second", "MeV", "mfp", "B_mc", "err_%", "threads",
                "Broder/mc", "last/mc");
    std::vector<double> broder_ratio, last_ratio;
    for (const char *a : kMedia) {
        for (const char *b : kMedia) {
            if (std::string(a) == b)
                continue;
            const att::Material ma = att::Resolve(a), mb = att::Resolve(b);
            for (const double e : kLayerEnergies) {
                for (const double half : kHalves) {
                    const double mua = att::TransportMu(ma, e, false), mub = att::TransportMu(mb, e, false);
                    // The standard's physics, as the rules' buildup factors have it (bremsstrahlung
                    // where lead is one of the two).
                    att::TransportProblem p;
                    p.StandardPhysics(std::string(a) == "Pb" ? ma : mb);
                    p.layers = {{ma, half / mua}, {mb, half / mub}};
                    p.lines = {{e, 1}};
                    p.histories = histories;
                    const att::TransportResult r = att::Transport(p);
                    const double b_mc = r.tallies[0].Buildup();
                    const att::BuildupFactors fa(ma, att::BuildupResponse::kExposure),
                        fb(mb, att::BuildupResponse::kExposure);
                    const auto rule = [&](att::LayerRule r) {
                        return att::LayeredBuildup({&fa, &fb}, {half, half}, e, att::EdgeSide::kAbove, false, r);
                    };
                    const double broder = rule(att::LayerRule::kBroder), last = rule(att::LayerRule::kLast);
                    std::printf("%-18s %5g %5g %9.4g %9.2f %7d %9.3f %9.3f\n", (std::string(a) + " + " + b).c_str(),
                                e / 1000, 2 * half, b_mc, 100 * r.tallies[0].rel_err[0], r.threads, broder / b_mc,
                                last / b_mc);
                    broder_ratio.push_back(broder / b_mc);
                    last_ratio.push_back(last / b_mc);
                }
            }
        }
    }
    const auto span = [](const char *name, const std::vector<double> &v) {
        std::printf("%s: median %.2f, p10 %.2f, p90 %.2f, min %.2f, max %.2f\n", name, Percentile(v, 0.5),
                    Percentile(v, 0.1), Percentile(v, 0.9), Percentile(v, 0), Percentile(v, 1));
    };
    span("Broder / transport", broder_ratio);
    span("last layer / transport", last_ratio);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ans" && argc > 2)
        return Ans(argv[2], argc > 3 ? std::atol(argv[3]) : 20000);
    if (mode == "speed")
        return Speed(argc > 2 ? std::atoi(argv[2]) : 0);
    if (mode == "bremsstrahlung")
        return Bremsstrahlung(argc > 2 ? std::atol(argv[2]) : 40000);
    if (mode == "layers")
        return Layers(argc > 2 ? std::atol(argv[2]) : 20000);
    std::fprintf(stderr, "usage: transport_bench ans DATA_FILE [HISTORIES] | bremsstrahlung [HISTORIES] | speed [THREADS] | "
                         "layers [HISTORIES]\n");
    return 1;
}
