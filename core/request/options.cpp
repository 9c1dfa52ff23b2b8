#include <att/request/options.h>

#include <att/rooms/barrier.h>
#include <att/beams/buildup.h>
#include <att/beams/dose.h>
#include <att/text/error.h>
#include <att/sources/nuclide.h>
#include <att/sources/shape.h>
#include <att/transport/transport.h>
#include <att/text/units.h>

namespace att {

namespace {

// The transport's settings of the request, made on the first option that gives one.
TransportSettings &Transport(Request &r)
{
    if (!r.transport)
        r.transport.emplace();
    return *r.transport;
}

const std::vector<OptionInfo> kOptions = {
    {'f', "file", "FILE",
     "an attmix composition file instead of MATERIAL (- reads standard\n"
     "input up to the line \"end\"; energies may follow)",
     nullptr, false, kTable | kSource | kSpectrum, {}, nullptr,  // the page has none; its refusals show at the material
     [](Request &r, std::string_view v) {
         r.file = std::string(v);
     }},
    {'d', "density", "RHO",
     "density, g/cm3 (the default), mg/cm3, kg/m3 or g/L (formulas and\n"
     "mixtures have none of their own)",
     "density", false, kTable | kSource | kSpectrum, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.density = ParseDensity(v);
     }},
    {'x', "thickness", "T",
     "thickness, um, mm, cm (the default), m, in or ft: adds the transmission",
     "thickness", false, kTable | kSource | kSpectrum, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.conditions.thickness = ParseThickness(v);
     }},
    {'L', "layer", "'T MAT'",
     "a layer of a stack, in beam order, instead of MATERIAL: a thickness\n"
     "and a material ('2mm Pb', '10cm concrete', '1cm SiO2@2.2' with a\n"
     "density); adds the stack's transmission, mu_x and each layer's",
     "layers", true, kTable | kSource | kSpectrum, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.layers.emplace_back(v);
     }},
    {'t', "transmission", "T",
     "a fraction 0 < T < 1: adds the thickness (of the last layer's\n"
     "material) that lets T through",
     "transmission", false, kTable, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.conditions.transmission = ParseTransmission(v);
     }},
    {'b', "buildup", "RESP",
     "exposure (air kerma) or absorption: adds the buildup factor B and\n"
     "the broad-beam transmission B exp(-depth_mfp) (ANS-6.4.3: 15 keV\n"
     "to 15 MeV, up to 40 mean free paths); with -t, the broad-beam\n"
     "thickness",
     "buildup", false, kTable | kSource,
     {{"", "no: narrow beam"}, {"exposure", "exposure (air kerma)"}, {"absorption", "energy absorption"}},
     nullptr,
     [](Request &r, std::string_view v) {
         r.conditions.response = ParseBuildupResponse(v);
         r.conditions.broad = true;
         r.buildup = true;
     }},
    {'\0', "layers-rule", "R",
     "the buildup factor of layers: larger (the default: the larger of the\n"
     "two others), broder (each layer's own B, summed by Broder's formula)\n"
     "or last (the last layer's B at the whole depth); where Broder's and\n"
     "another differ by more than 2 times, a warning",
     "layers-rule", false, kTable | kSource,
     {{"larger", "the larger of the two below"},
      {"broder", "Broder's sum of each layer's"},
      {"last", "the last layer's"}},
     nullptr,
     [](Request &r, std::string_view v) {
         r.conditions.layer_rule = ParseLayerRule(v);
     }},
    {'\0', "buildup-medium", "M",
     "of a source: the buildup factor of this one medium (water, Pb,\n"
     "concrete) at the whole depth in mean free paths (with --air, the\n"
     "air's too), in place of the layers' own by --layers-rule, as\n"
     "point-kernel codes commonly take it",
     "buildup-medium", false, kSource, {},
     [](const Request &r) { return bool(r.buildup_medium); },
     [](Request &r, std::string_view v) {
         r.buildup_medium = std::string(v);
     }},
    {'\0', "transport", "N",
     "follow N photons by Monte Carlo through the shield (with -b, or a\n"
     "source's layers at --distance): adds the transported buildup factor,\n"
     "or rate, and its relative standard error; warns where it differs\n"
     "from the point kernel's by more than 3 standard errors plus 10 %",
     nullptr, false, kTable | kSource, {}, nullptr,
     [](Request &r, std::string_view v) {
         Transport(r).histories = ParseHistories(v);
     }},
    {'\0', "seed", "S",
     "with --transport: the seed of the random streams (1 by default); the\n"
     "same seed gives the same answer on any number of threads",
     nullptr, false, kTable | kSource, {}, nullptr,
     [](Request &r, std::string_view v) {
         Transport(r).seed = ParseSeed(v);
         r.transport_option = "--seed";
     }},
    {'\0', "threads", "T",
     "with --transport: how many threads (all the cores by default)",
     nullptr, false, kTable | kSource, {}, nullptr,
     [](Request &r, std::string_view v) {
         Transport(r).threads = ParseThreads(v);
         r.transport_option = "--threads";
     }},
    {'\0', "transport-geometry", "G",
     "with --transport: spheres (the default: a point source inside the\n"
     "layers as shells, the last medium beyond them, or air with --air)\n"
     "or slab (a broad parallel beam on the layers as infinite slabs)",
     nullptr, false, kTable | kSource, {}, nullptr,
     [](Request &r, std::string_view v) {
         Transport(r).geometry = ParseTransportGeometry(v);
         r.transport_option = "--transport-geometry";
     }},
    {'\0', "shape", "S",
     "of a source: its lines spread evenly over a shape, 'line length=L',\n"
     "'disk radius=R', 'rectangle x=X y=Y', 'sphere radius=R', 'cylinder\n"
     "radius=R height=H' or 'box x=X y=Y z=Z' (cm, or a length's unit):\n"
     "the point kernel integrated over it, the point on the x axis at\n"
     "--distance from its surface (a cylinder's side at mid-height), the\n"
     "layers as slabs before it",
     "shape", false, kSource, {},
     [](const Request &r) { return bool(r.shape); },
     [](Request &r, std::string_view v) {
         ParseShape(v);  // its words checked where it is given
         r.shape = std::string(v);
     }},
    {'\0', "fill", "MAT",
     "with --shape: the source's own material, with its density\n"
     "(concrete@1.5), which its photons cross on their way out",
     "fill", false, kShape, {},
     [](const Request &r) { return bool(r.fill); },
     [](Request &r, std::string_view v) {
         r.fill = std::string(v);
     }},
    {'\0', "clad", "'T MAT'",
     "with --shape: a wall around it ('1.5mm Fe')",
     "clad", false, kShape, {},
     [](const Request &r) { return bool(r.clad); },
     [](Request &r, std::string_view v) {
         r.clad = std::string(v);
     }},
    {'\0', "tolerance", "TOL",
     "with --shape: how near two successive estimates of the integration\n"
     "must agree, relative (1e-3 by default); the summary gives the estimate",
     nullptr, false, kShape, {},
     [](const Request &r) { return bool(r.tolerance); },
     [](Request &r, std::string_view v) {
         r.tolerance = ParseTolerance(v);
     }},
    {'\0', "at", "'x=X y=Y z=Z'",
     "of a source, in place of --distance: a point of its frame (cm, or a\n"
     "length's unit; one not given is 0; a point source stands at the\n"
     "origin, a shape as --shape says); repeat it for a table and summary\n"
     "at each",
     nullptr, true, kSource, {},
     [](const Request &r) { return !r.points.empty(); },
     [](Request &r, std::string_view v) {
         r.points.push_back(ParsePoint(v));
     }},
    {'\0', "source", "FILE",
     "a point source, lines \"ENERGY PHOTONS_PER_S\" (- reads standard\n"
     "input; a header \"energy_keV intensity_%\" gives per cent of the\n"
     "decays): its air-kerma rate (uGy/h) at --distance R (um, mm, cm,\n"
     "m, in or ft; several with commas, 15cm,1m,2m: a table and summary\n"
     "for each), bare and behind the layers (or MATERIAL with -x), narrow\n"
     "and broad beam",
     nullptr, false, kSource | kSelector, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.source = std::string(v);
     }},
    {'\0', "distance", "R",
     nullptr,  // described with --source
     "distance", false, kSource | kBarrier, {},
     [](const Request &r) { return !r.distances.empty(); },
     [](Request &r, std::string_view v) {
         r.distances = ParseDistances(v);
     }},
    {'\0', "activity", "A",
     "with --source: the lines give photons per decay of a source of\n"
     "activity A (Bq, kBq, MBq, GBq, TBq, Ci, mCi, uCi); with --nuclide,\n"
     "its activity; with --shape, per cm3, g, cm2 or cm of it (1MBq/cm3,\n"
     "5kBq/g with --fill, 2kBq/cm2 of a disk or rectangle, 1MBq/m of a line)",
     "activity", false, kSource, {},
     [](const Request &r) { return bool(r.activity); },
     [](Request &r, std::string_view v) {
         const SpecificActivity a = ParseSpecificActivity(v);
         r.activity = a.value;
         r.activity_per = a.per;
     }},
    {'\0', "nuclide", "'N [A]'",
     "a nuclide by name instead of --source (Co-60, 60Co, Tc-99m, Ra-226D\n"
     "with its daughters): its photon lines, at activity A or --activity;\n"
     "repeat it for a mixture",
     "nuclides", true, kSource | kSelector, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.nuclides.emplace_back(v);
     }},
    {'\0', "cutoff", "E",
     "leave out the lines below E (without a unit, in -u's): 20 keV by\n"
     "default for --nuclide, as published constants; 0 for every line",
     "cutoff", false, kSource, {},
     [](const Request &r) { return bool(r.cutoff); },
     [](Request &r, std::string_view v) {
         r.cutoff = std::string(v);
     }},
    {'\0', "chain", "MODE",
     "of --nuclide: equilibrium (the default: the descendants down to the\n"
     "first that outlives the parent or 180 days, at their equilibrium\n"
     "activity), parent (the nuclide alone) or ingrowth (grown in from the\n"
     "pure parent; --decay T is the age)",
     "chain", false, kSource,
     {{"", "in equilibrium with it"},
      {"parent", "none: the nuclide alone"},
      {"ingrowth", "grown in over the decay time"}},
     [](const Request &r) { return bool(r.chain); },
     [](Request &r, std::string_view v) {
         r.chain = ParseChainMode(v);
     }},
    {'\0', "decay", "T",
     "the activity after T (s, min, h, d, y), by the half-life",
     "decay", false, kSource, {},
     [](const Request &r) { return bool(r.decay); },
     [](Request &r, std::string_view v) {
         r.decay = ParseDuration(v);
     }},
    {'\0', "air", nullptr,
     "count the air between the source and the point (narrow beam)",
     "air", false, kSource, {},
     [](const Request &r) { return r.air; },
     [](Request &r, std::string_view) {
         r.air = true;
     }},
    {'\0', "dose", "Q",
     "the rates of air_kerma (uGy/h, the default), hstar10 (H*(10),\n"
     "uSv/h), effective-AP|PA|LLAT|RLAT|ROT|ISO (uSv/h) or exposure (mR/h)",
     "dose", false, kTable | kSource,
     {{"", "air kerma (\xC2\xB5Gy/h)"},
      {"hstar10", "H*(10), ambient dose equivalent (\xC2\xB5Sv/h)"},
      {"effective-AP", "effective dose, AP (\xC2\xB5Sv/h)"},
      {"effective-PA", "effective dose, PA (\xC2\xB5Sv/h)"},
      {"effective-LLAT", "effective dose, LLAT (\xC2\xB5Sv/h)"},
      {"effective-RLAT", "effective dose, RLAT (\xC2\xB5Sv/h)"},
      {"effective-ROT", "effective dose, ROT (\xC2\xB5Sv/h)"},
      {"effective-ISO", "effective dose, ISO (\xC2\xB5Sv/h)"},
      {"exposure", "exposure (mR/h)"}},
     nullptr,
     [](Request &r, std::string_view v) {
         r.dose = ParseDoseQuantity(v);
         r.conditions.dose = *r.dose;
     }},
    {'\0', "target", "RATE",
     "with a last layer without thickness (-L Pb): the thickness of it\n"
     "that brings the rate down to RATE (2.5uSv/h, 20uGy/h, 0.5mR/h), by\n"
     "the broad and the narrow beam: the way to a thickness. Without\n"
     "it, the HVL and each decade's TVL (tvl1..tvl6), and an equilibrium\n"
     "TVL only where two successive ones agree within 2%",
     "target", false, kSource, {},
     [](const Request &r) { return bool(r.target); },
     [](Request &r, std::string_view v) {
         r.target = std::string(v);
     }},
    {'\0', "barrier", "KIND",
     "a barrier of a diagnostic X-ray room, primary or secondary (leakage\n"
     "and scatter), by the transmission fits of its workload: the air\n"
     "kerma a week unshielded at --distance, the transmission that meets\n"
     "--goal over --occupancy, and the thickness of each --material",
     nullptr, false, kBarrier | kSelector, {}, nullptr,
     [](Request &r, std::string_view v) {
         if (v == "primary")
             r.barrier = BarrierBeam::kPrimary;
         else if (v == "secondary")
             r.barrier = BarrierBeam::kSecondary;
         else
             throw Error("bad barrier " + Quoted(v) + ": primary or secondary");
     }},
    {'\0', "room", "FILE",
     "the barriers of an X-ray room, a line a barrier: its name, a colon\n"
     "and its options of --barrier (lines of one name are the sources of\n"
     "one barrier; - reads standard input): a table of the barriers and\n"
     "the thickness of each material",
     nullptr, false, kRoom | kSelector, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.room = std::string(v);
     }},
    {'\0', "workload", "W",
     "of --barrier: the workload distribution ('Rad Room (chest bucky)',\n"
     "'Chest Room', 'Mammography Room', 'Cardiac Angiography'...), a\n"
     "potential (100kVp) or a CT scanner's (CT 120kVp)",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.workload); },
     [](Request &r, std::string_view v) {
         r.workload = std::string(v);
     }},
    {'\0', "patients", "N",
     "of --barrier: the patients a week",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.patients); },
     [](Request &r, std::string_view v) {
         r.patients = ParseBarrierNumber(v, "patients a week");
     }},
    {'\0', "workload-total", "W",
     "of --barrier, instead of --patients: the workload, mA min a week",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.workload_total); },
     [](Request &r, std::string_view v) {
         r.workload_total = ParseBarrierNumber(v, "workload");
     }},
    {'\0', "occupancy", "T",
     "of --barrier: the occupancy factor, 1 by default (1/5, 1/40, 0.5)",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.occupancy); },
     [](Request &r, std::string_view v) {
         r.occupancy = ParseFraction(v, "occupancy");
     }},
    {'\0', "use", "U",
     "of a primary --barrier: the use factor, 1 by default",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.use); },
     [](Request &r, std::string_view v) {
         r.use = ParseFraction(v, "use factor");
     }},
    {'\0', "goal", "P",
     "of --barrier: the design goal, air kerma a week (0.1mGy/week\n"
     "controlled, 0.02mGy/week uncontrolled; mGy/week by default)",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.goal); },
     [](Request &r, std::string_view v) {
         r.goal = ParseGoal(v);
     }},
    {'\0', "preshielding", "X",
     "of a primary --barrier: what the image receptor stops, receptor\n"
     "(its grid, cassette and supports), cross-table, or a thickness of a\n"
     "material (0.85mm, 72mm concrete): the barrier to build is less it",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.preshielding); },
     [](Request &r, std::string_view v) {
         r.preshielding = std::string(v);
     }},
    {'\0', "material", "M[,M]...",
     "of --barrier: lead (the default), concrete, gypsum, steel, glass or\n"
     "wood, several with commas",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return !r.barrier_materials.empty(); },
     [](Request &r, std::string_view v) {
         r.barrier_materials.clear();
         std::size_t start = 0;
         for (;;) {
             const std::size_t comma = v.find(',', start);
             r.barrier_materials.emplace_back(v.substr(start, comma - start));
             if (comma == std::string_view::npos)
                 break;
             start = comma + 1;
         }
     }},
    {'\0', "kerma-per-patient", "K",
     "of --barrier: the unshielded air kerma per patient at 1 m (mGy by\n"
     "default, or 2.3mGy, 500uGy), in place of the data's for the workload",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.kerma_per_patient); },
     [](Request &r, std::string_view v) {
         r.kerma_per_patient = ParseKermaPerPatient(v);
     }},
    {'\0', "scatter", "ANGLE",
     "of a secondary --barrier: side (leakage and 90-degree scatter, the\n"
     "default) or forward (leakage and 135-degree scatter)",
     nullptr, false, kBarrier, {},
     [](const Request &r) { return bool(r.scatter); },
     [](Request &r, std::string_view v) {
         if (v == "side")
             r.scatter = ScatterAngle::kSide;
         else if (v == "forward")
             r.scatter = ScatterAngle::kForward;
         else
             throw Error("bad scatter " + Quoted(v) + ": side or forward");
     }},
    {'\0', "nuclides", "[WORD]",
     "list the nuclides (those whose key or element holds WORD)",
     nullptr, false, kList | kSelector, {}, nullptr,
     [](Request &r, std::string_view) {
         r.list_nuclides = true;
     }},
    {'\0', "spectrum", "FILE",
     "a spectrum, lines \"ENERGY WEIGHT\" (- reads standard input): what\n"
     "MATERIAL with -x, or the layers, let through of it, by fluence,\n"
     "energy and air kerma; with MATERIAL and no -x, its half-value layers;\n"
     "with --barrier, the lead and concrete whose air-kerma transmission\n"
     "of it is the barrier's, narrow and broad beam, beside the fit's",
     nullptr, false, kSpectrum | kBarrier | kSelector, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.spectrum = std::string(v);
     }},
    {'u', "unit", "UNIT",
     "eV, keV (the default), MeV or GeV: of energies without one, and of\n"
     "output",
     "unit", false, kAnyMode, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.unit = ParseEnergyUnit(v);
     }},
    {'g', "grid", "FROM:TO:N",
     "N energies evenly spaced in log E from FROM to TO",
     "grid", false, kTable, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.grid = std::string(v);
     }},
    {'e', "edges", nullptr,
     "with a grid, add each absorption edge inside it as two rows, the\n"
     "value below the edge first",
     "grid", false, kTable, {}, nullptr,
     [](Request &r, std::string_view) {
         r.edges = true;
     }},
    {'o', "columns", "LIST",
     "comma-separated, from energy, mu_rho, muen_rho, coherent,\n"
     "incoherent, photoelectric, pair_nuclear, pair_electron,\n"
     "mu_rho_no_coherent, mu, muen, kerma_per_fluence, transmission,\n"
     "attenuated, energy_absorbed, mu_x, depth_mfp, transmission_N (layer\n"
     "N), thickness, buildup, transmission_broad, hvl, tvl (narrow\n"
     "beam), mfp, hvl_broad, tvl_broad, hstar10_per_fluence,\n"
     "effective_dose_per_fluence (pSv cm2; the geometry of --dose or AP)\n"
     "mu_x is the narrow-beam exponent (transmission exp(-mu_x)),\n"
     "depth_mfp the depth in mean free paths without coherent scattering\n"
     "at which buildup factors are taken, mfp the length 1/mu in cm",
     "columns", false, kTable, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.columns = std::string(v);
     }},
    {'i', "interp", "MODEL",
     "partials (the default: each interaction interpolated by itself and\n"
     "summed, 1 keV to 100 GeV), loglog (NIST's Table 3 to 20 MeV) or\n"
     "linear (in E, as attform)",
     "interp", false, kTable | kSource | kSpectrum,
     {{"partials", "partials (XCOM)"}, {"loglog", "loglog (Table 3)"}, {"linear", "linear (attform)"}},
     nullptr,
     [](Request &r, std::string_view v) {
         r.conditions.lookup.interpolation = ParseInterpolation(v);
     }},
    {'\0', "extrapolate", nullptr,
     "allow energies outside the tables, and buildup factors to 100 mean\n"
     "free paths",
     "extrapolate", false, kTable | kSource | kSpectrum, {}, nullptr,
     [](Request &r, std::string_view) {
         r.conditions.lookup.extrapolate = true;
     }},
    {'\0', "csv", nullptr,
     "comma-separated values, header without #",
     nullptr, false, kAnyMode, {}, nullptr,
     [](Request &r, std::string_view) {
         r.csv = true;
     }},
    {'\0', "no-header", nullptr,
     "no header line",
     nullptr, false, kAnyMode, {}, nullptr,
     [](Request &r, std::string_view) {
         r.header = false;
     }},
    {'p', "precision", "N",
     "significant digits, 1 to 17 (default 6)",
     "precision", false, kAnyMode, {}, nullptr,
     [](Request &r, std::string_view v) {
         r.precision = ParsePrecision(v);
     }},
    {'l', "list", "[WORD]",
     "list the named materials (those whose key, name or alias holds WORD)",
     nullptr, false, kList | kSelector, {}, nullptr,
     [](Request &r, std::string_view) {
         r.list = true;
     }},
    {'\0', "info", nullptr,
     "describe the material: density, elements, edges, buildup data; or\n"
     "the nuclide: half-life, chain, photon lines, air-kerma-rate constant",
     nullptr, false, kTable, {}, nullptr,  // the page has none; its refusals show at the material
     [](Request &r, std::string_view) {
         r.info = true;
     }},
    {'h', "help", nullptr,
     "this help",
     nullptr, false, kAnyMode, {}, nullptr,
     nullptr},
    {'\0', "version", nullptr,
     "the version",
     nullptr, false, kAnyMode, {}, nullptr,
     nullptr},
};

// Where the help of an option begins, and the column before it.
constexpr std::size_t kHelpColumn = 24;

}  // namespace

const std::vector<OptionInfo> &RequestOptions()
{
    return kOptions;
}

const OptionInfo *FindOption(std::string_view name)
{
    for (const OptionInfo &o : kOptions) {
        if (name.size() == 2 && name[0] == '-' && o.short_name != '\0' && name[1] == o.short_name)
            return &o;
        std::string_view bare = name;
        if (bare.substr(0, 2) == "--")
            bare.remove_prefix(2);
        if (bare == o.name)
            return &o;
    }
    return nullptr;
}

std::string OptionName(const OptionInfo &option)
{
    if (option.short_name != '\0')
        return std::string("-") + option.short_name;
    return std::string("--") + option.name;
}

std::string OptionsHelp()
{
    std::string help;
    for (const OptionInfo &o : kOptions) {
        if (o.help == nullptr)
            continue;  // described with another
        std::string left = o.short_name != '\0' ? std::string("  -") + o.short_name + ", --" : "      --";
        left += o.name;
        if (o.value != nullptr)
            left += std::string(" ") + o.value;
        // A name too long for its column has its help begin on the next line.
        if (left.size() >= kHelpColumn)
            left += "\n" + std::string(kHelpColumn, ' ');
        else
            left.resize(kHelpColumn, ' ');
        help += left;
        for (const char *p = o.help;; ++p) {
            if (*p == '\0') {
                help += '\n';
                break;
            }
            help += *p;
            if (*p == '\n')
                help.append(kHelpColumn, ' ');
        }
    }
    return help;
}

const OptionInfo *MendingOption(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::kEnergyOutOfRange:
    case ErrorKind::kDepthOutOfRange: return FindOption("--extrapolate");
    case ErrorKind::kNoDensity: return FindOption("-d");
    case ErrorKind::kNoThickness: return FindOption("-x");
    default: return nullptr;
    }
}

const char *FieldOfOption(std::string_view option)
{
    if (option == "ENERGY")
        return "energies";
    if (const OptionInfo *o = FindOption(option); o != nullptr && o->field != nullptr)
        return o->field;
    return "material";
}

const OptionInfo *FirstGivenOf(const Request &request, unsigned modes)
{
    for (const OptionInfo &o : kOptions)
        if (o.modes == modes && o.given && o.given(request))
            return &o;
    return nullptr;
}

const OptionInfo *FirstGivenOnly(const Request &request, unsigned mode, unsigned other)
{
    for (const OptionInfo &o : kOptions)
        if ((o.modes & mode) && !(o.modes & (other | kSelector)) && o.given && o.given(request))
            return &o;
    return nullptr;
}

}  // namespace att
