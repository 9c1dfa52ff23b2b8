// What a point source gives, as every front end shows it: the rates line by line and the summary
// of the whole (the activities, the distance, the totals, the thickness that meets a target or
// the half- and tenth-value layers of an open last layer), and the rate against that layer's
// thickness for a plot. attcalc prints it, the page draws it.
#ifndef ATT_SOURCE_REPORT_H
#define ATT_SOURCE_REPORT_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/beams/layer.h>
#include <att/sources/nuclide.h>
#include <att/sources/emitter.h>
#include <att/sources/shape.h>
#include <att/sources/source.h>
#include <att/transport/transport.h>
#include <att/text/units.h>

namespace att {

// What is asked of a point source.
struct SourceQuestion {
    double distance = 0;         // cm
    std::optional<Point3> point;  // in the source's frame, cm, in place of the distance
    std::vector<Layer> layers;   // in beam order; the last may lack its thickness
    Lookup lookup;
    RateOptions options;
    std::optional<double> target;  // in the rate unit of options.dose
    std::optional<double> cutoff;  // keV, said in the summary
    // The lines a cutoff left out: the share of the unshielded rate they would carry is said.
    std::vector<SpectrumLine> below_cutoff;
    EnergyUnit unit = EnergyUnit::kKeV;
    // Transport the lines through the layers too (a point source at a distance, every thickness
    // given): the summary adds the rate and its relative standard error.
    std::optional<TransportSettings> transport;
};

struct SourceReport {
    DoseRates rates;  // of the layers (an open last layer as none)
    // The lines of the table: the rates' lines, or with a target those at the broad-beam thickness
    // found; and the nuclide of each, if the source labels them.
    std::vector<LineRate> lines;
    std::vector<std::string> labels;
    std::string unit;     // of the rates: uGy/h, uSv/h, mR/h
    std::string name;     // of the rate: air_kerma_rate, hstar10_rate, ...
    bool open = false;    // the last layer was given without thickness
    std::optional<double> thickness_broad, thickness_narrow;  // that meet the target
    std::optional<double> tenth_broad;  // the broad-beam thickness for a tenth of the rate (no target)
    std::vector<SummaryItem> summary;
    std::vector<std::string> warnings;
};

// The rates of the source for the question, with the summary after what `said` holds. Throws Error.
SourceReport ReportSource(const Source &source, const SourceQuestion &question, std::vector<SummaryItem> said);

// The table of the lines, each row its fields as text, the header first ("# " before its first
// field unless csv).
std::vector<std::vector<std::string>> SourceTable(const SourceReport &report, EnergyUnit unit, int precision,
                                                  bool csv);

// The rates against the thickness of an open last layer: `points` thicknesses from 0 to `most` cm.
struct RateCurve {
    std::vector<double> thickness, narrow, broad;
};
RateCurve RatesAgainstThickness(const Source &source, const SourceQuestion &question, double most, int points);

}  // namespace att

#endif
