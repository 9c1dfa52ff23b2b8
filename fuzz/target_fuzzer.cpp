// The thickness for a dose-rate target, as a property: for a source of a few lines, layers before
// an open last one, a distance, a rule of layers and a target drawn from the bytes, the thickness
// found (where one is) meets the target, and every thicker shield, on a grid out to the distance,
// stays at or below it. A refusal (Error) is an answer; a thickness that a thicker shield
// exceeds is a failure.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/sources/source.h>

namespace {

// The bytes read as numbers in [0, 1), one or two bytes each; zeros past the end.
class Draw {
public:
    Draw(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    double Next()
    {
        const unsigned hi = at_ < size_ ? data_[at_] : 0, lo = at_ + 1 < size_ ? data_[at_ + 1] : 0;
        at_ += 2;
        return (hi * 256 + lo) / 65536.0;
    }
    std::size_t Pick(std::size_t n) { return std::min(n - 1, static_cast<std::size_t>(Next() * n)); }

private:
    const std::uint8_t *data_;
    std::size_t size_, at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const char *const kMaterials[] = {"water", "Pb", "concrete", "Fe", "Al", "polyethylene", "air",
                                             "W", "Cu", "50% water + 50% Pb@5", "stainless", "glass-lead"};
    constexpr std::size_t kCount = sizeof kMaterials / sizeof kMaterials[0];
    Draw draw(data, size);
    std::vector<att::SpectrumLine> lines;
    const std::size_t n = 1 + draw.Pick(4);
    for (std::size_t i = 0; i < n; ++i)
        lines.push_back({10 * std::pow(400.0, draw.Next()), std::pow(10.0, 4 + 8 * draw.Next())});
    const double distance = 5 + 300 * draw.Next();
    std::vector<att::Layer> layers;
    const std::size_t before = draw.Pick(3);
    double used = 0;
    for (std::size_t i = 0; i < before; ++i) {
        att::Layer layer = att::ParseLayer(kMaterials[draw.Pick(kCount)]);
        layer.thickness = 0.3 * distance * draw.Next() * draw.Next();
        used += *layer.thickness;
        layers.push_back(layer);
    }
    layers.push_back(att::ParseLayer(kMaterials[draw.Pick(kCount)]));
    att::RateOptions options;
    options.rule = draw.Next() < 0.5 ? att::LayerRule::kBroder : att::LayerRule::kLast;
    att::Lookup lookup;
    lookup.extrapolate = draw.Next() < 0.25;
    const bool broad = draw.Next() < 0.75;
    const double fraction = std::pow(10.0, -7 + 7.5 * draw.Next());
    if (used >= distance)
        return 0;
    try {
        const att::PointSource source(lines);
        std::vector<att::Layer> bare = layers;
        bare.back().thickness = 0;
        const att::DoseRates start = source.Rates(distance, bare, lookup, options);
        const double target = fraction * (broad ? start.broad : start.narrow);
        if (!(target > 0) || !std::isfinite(target))
            return 0;
        const double t = source.ThicknessFor(target, distance, layers, lookup, options, broad);
        const double room = distance - used;
        std::vector<att::Layer> shield = layers;
        for (int k = 0; k <= 60; ++k) {
            shield.back().thickness = std::min(room, t + (room - t) * k / 60.0);
            const att::DoseRates r = source.Rates(distance, shield, lookup, options);
            if ((broad ? r.broad : r.narrow) > target * (1 + 1e-7)) {
                std::fprintf(stderr, "%s: %s beam, target %.17g, found %.17g cm, %.17g at %.17g cm\n",
                             att::StackName(layers).c_str(), broad ? "broad" : "narrow", target, t,
                             broad ? r.broad : r.narrow, *shield.back().thickness);
                std::abort();
            }
        }
    } catch (const att::Error &) {
        // an answer refused is an answer
    }
    return 0;
}
