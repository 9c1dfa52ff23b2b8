// Sources of photons and the rates they give at a distance, bare or behind layers: a point source
// by the point kernel (kernel.h) along the one ray to the point.
#ifndef ATT_SOURCE_H
#define ATT_SOURCE_H

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/beams/dose.h>
#include <att/sources/kernel.h>
#include <att/beams/layer.h>
#include <att/beams/spectrum.h>

namespace att {

// A point in a source's frame, cm: a point source stands at the origin; a source with a shape
// lies as shape.h says.
struct Point3 {
    double x = 0, y = 0, z = 0;
};

// A source of photon lines: what its lines give at a distance, bare or behind layers, and the
// thickness of the last layer that brings its rate down to a target. A point source is one; a
// source with a shape integrates the point kernel over its volume.
class Source {
public:
    virtual ~Source() = default;

    // The lines (energy keV, photons per second of the whole source) and what emits each (a
    // nuclide's key), none or one a line.
    virtual const std::vector<SpectrumLine> &lines() const = 0;
    virtual const std::vector<std::string> &labels() const = 0;

    // The rates at the distance (cm) behind the layers in beam order (none: bare), in the rate
    // unit of the options' dose quantity. Throws Error for a distance that is not a positive
    // number or shorter than the layers, for an open layer, for an energy whose mu_en/rho of air
    // no table gives (above 20 MeV), for a line above the dose quantity's table, and for a broad
    // beam asked of a model without the interactions. With lookup.extrapolate the buildup factors
    // go beyond 40 mean free paths.
    virtual DoseRates Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {},
                            RateOptions options = {}) const = 0;

    // The rates at a point of the source's frame behind the layers (slabs perpendicular to the
    // line from the source to the point), as Rates gives them. Throws Error as Rates does, and for
    // a point where no rate is computed.
    virtual DoseRates RatesAt(const Point3 &point, const std::vector<Layer> &layers, const Lookup &lookup = {},
                              RateOptions options = {}) const = 0;

    // For each rate, the thickness (cm) of the last layer (its own thickness set aside) at which
    // the rate summed over the lines falls to it, past which every thicker shield stays at or
    // below it: by the broad beam, or the narrow; 0 where the other layers (or none) already meet
    // it; none where no thickness within the distance brings the rate down to it. Throws Error for
    // a rate that is not positive, or as Rates does.
    virtual std::vector<std::optional<double>> ThicknessesFor(const std::vector<double> &rates, double distance,
                                                              std::vector<Layer> layers, const Lookup &lookup = {},
                                                              RateOptions options = {}, bool broad = true) const = 0;

    // The same at a point of the source's frame (cm) in place of a distance: the layers as slabs
    // between the source and the point.
    virtual std::vector<std::optional<double>> ThicknessesAt(const std::vector<double> &rates, const Point3 &point,
                                                             std::vector<Layer> layers, const Lookup &lookup = {},
                                                             RateOptions options = {}, bool broad = true) const = 0;

    // The rates (the sum over the lines) with the last layer at each thickness (cm), by the broad
    // beam or the narrow. Throws Error as Rates does, and for a thickness beyond what the
    // distance leaves.
    virtual std::vector<double> RatesOfLast(const std::vector<double> &thicknesses, double distance,
                                            std::vector<Layer> layers, const Lookup &lookup = {},
                                            RateOptions options = {}, bool broad = true) const = 0;

    // RatesOfLast by the narrow beam and by the broad, both at once (a shape integrates once for
    // both).
    virtual std::pair<std::vector<double>, std::vector<double>> BothRatesOfLast(
        const std::vector<double> &thicknesses, double distance, const std::vector<Layer> &layers,
        const Lookup &lookup = {}, RateOptions options = {}) const
    {
        return {RatesOfLast(thicknesses, distance, layers, lookup, options, false),
                RatesOfLast(thicknesses, distance, layers, lookup, options, true)};
    }

    // The estimate of the relative error of the last rates, for a source whose rates are integrated
    // (none for a point source).
    virtual std::optional<double> Estimate() const { return std::nullopt; }

    // The same source (its shape, and unless bare its material and clad) emitting other lines:
    // what lines left out give.
    virtual std::unique_ptr<Source> WithLines(std::vector<SpectrumLine> lines, bool bare = false) const = 0;

    // The one thickness for one rate, as ThicknessesFor finds it; throws Error where none within
    // the distance meets it.
    double ThicknessFor(double rate, double distance, std::vector<Layer> layers, const Lookup &lookup = {},
                        RateOptions options = {}, bool broad = true) const;
};

class PointSource : public Source {
public:
    // Lines of energy (keV) and photons per second; throws Error as CheckLines does.
    explicit PointSource(std::vector<SpectrumLine> lines);

    // The same, each line labelled with what emits it (a nuclide's key), in the lines' order.
    PointSource(std::vector<SpectrumLine> lines, std::vector<std::string> labels);

    // Lines of energy and yield (photons per decay) of a source of the activity (Bq).
    static PointSource FromYields(const std::vector<SpectrumLine> &yields, double activity);

    const std::vector<SpectrumLine> &lines() const override { return lines_; }
    const std::vector<std::string> &labels() const override { return labels_; }  // none, or one a line
    std::unique_ptr<Source> WithLines(std::vector<SpectrumLine> lines, bool bare = false) const override;

    // The air-kerma rates: Rates with the rule of the layers and the other options' defaults.
    DoseRates AirKerma(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {},
                       LayerRule rule = LayerRule::kLarger) const;

    DoseRates Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {},
                    RateOptions options = {}) const override;

    // At the point's distance from the origin.
    DoseRates RatesAt(const Point3 &point, const std::vector<Layer> &layers, const Lookup &lookup = {},
                      RateOptions options = {}) const override;
    std::vector<std::optional<double>> ThicknessesAt(const std::vector<double> &rates, const Point3 &point,
                                                     std::vector<Layer> layers, const Lookup &lookup = {},
                                                     RateOptions options = {}, bool broad = true) const override;

    // From one look at the rate against the thickness, each line's coefficients taken once, not
    // at each thickness tried.
    std::vector<std::optional<double>> ThicknessesFor(const std::vector<double> &rates, double distance,
                                                      std::vector<Layer> layers, const Lookup &lookup = {},
                                                      RateOptions options = {}, bool broad = true) const override;

    std::vector<double> RatesOfLast(const std::vector<double> &thicknesses, double distance, std::vector<Layer> layers,
                                    const Lookup &lookup = {}, RateOptions options = {},
                                    bool broad = true) const override;

    using Source::ThicknessFor;

private:
    std::vector<SpectrumLine> lines_;
    std::vector<std::string> labels_;
};

}  // namespace att

#endif
