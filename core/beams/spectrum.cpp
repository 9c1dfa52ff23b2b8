#include <att/beams/spectrum.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>
#include <att/text/units.h>

#include "roots.h"
#include "text.h"

namespace att {

namespace {

double Sum(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum;
}

}  // namespace

std::vector<SpectrumLine> CheckLines(std::vector<SpectrumLine> lines, LineFormat format)
{
    const std::string weight = format.weight;
    const std::string article = weight[0] == 'i' ? "an " : "a ";
    if (lines.empty())
        throw Error(std::string("empty ") + format.what + ": it needs at least one energy and its " + weight);
    bool any = false;
    for (const SpectrumLine &line : lines) {
        if (!(line.energy > 0) || !std::isfinite(line.energy))
            throw Error("bad energy " + NumberText(line.energy) + " keV in the " + format.what +
                        ": a photon energy is a positive number");
        if (!(line.weight >= 0) || !std::isfinite(line.weight))
            throw Error("bad " + weight + " " + NumberText(line.weight) + " at " + NumberText(line.energy) +
                        " keV in the " + format.what + ": " + article + weight + " is a number of zero or more");
        any = any || line.weight > 0;
    }
    if (!any)
        throw Error(std::string("empty ") + format.what + ": every " + weight + " is zero");
    return lines;
}

Spectrum::Spectrum(std::vector<SpectrumLine> lines) : lines_(CheckLines(std::move(lines), kSpectrumLines))
{
    for (const SpectrumLine &line : lines_)
        largest_ = std::max(largest_, line.weight);
}

double Spectrum::Share(std::size_t i) const
{
    return lines_[i].weight / largest_;
}

double Spectrum::MeanEnergy() const
{
    double weight = 0, energy = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        weight += Share(i);
        energy += Share(i) * lines_[i].energy;
    }
    return energy / weight;
}

std::vector<double> Spectrum::Transmitted(const std::vector<Layer> &layers, const Lookup &lookup) const
{
    std::vector<double> out;
    if (layers.empty()) {
        for (const SpectrumLine &line : lines_)
            out.push_back(line.weight);
        return out;
    }
    Conditions conditions;
    conditions.lookup = lookup;
    const Evaluator transmission(layers, {Quantity::kTransmission}, conditions);
    for (const SpectrumLine &line : lines_)
        out.push_back(line.weight * transmission.Value(line.energy, lookup.side));
    return out;
}

std::vector<double> Spectrum::AirKerma(const Lookup &lookup) const
{
    Conditions conditions;
    conditions.lookup = lookup;
    const Evaluator per_fluence(DryAir(), {Quantity::kKermaPerFluence}, conditions);
    std::vector<double> kerma;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        try {
            kerma.push_back(Share(i) * per_fluence.Value(lines_[i].energy, lookup.side));
        } catch (const Error &error) {
            throw Error("air kerma needs mu_en/rho of air at " + NumberText(lines_[i].energy) + " keV: " +
                            error.what(),
                        error.kind());
        }
    }
    return kerma;
}

Spectrum::By Spectrum::ParseBy(std::string_view name)
{
    if (name == "fluence")
        return By::kFluence;
    if (name == "energy")
        return By::kEnergy;
    if (name == "air_kerma")
        return By::kAirKerma;
    throw Error("unknown measure " + Quoted(name) + ": fluence, energy or air_kerma");
}

double Spectrum::Transmission(const std::vector<Layer> &layers, By by, const Lookup &lookup) const
{
    const std::vector<double> out = Transmitted(layers, lookup);
    std::vector<double> before(lines_.size()), after(lines_.size());
    const std::vector<double> kerma = by == By::kAirKerma ? AirKerma(lookup) : std::vector<double>();
    // Counted in shares of the largest weight, so that no sum can overflow.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const double fraction = lines_[i].weight > 0 ? out[i] / lines_[i].weight : 0;
        before[i] = by == By::kFluence ? Share(i) : by == By::kEnergy ? Share(i) * lines_[i].energy : kerma[i];
        after[i] = before[i] * fraction;
    }
    return Sum(after) / Sum(before);
}

double Spectrum::HalfValueLayer(const Material &material, int which, const Lookup &lookup) const
{
    if (which != 1 && which != 2)
        throw Error("no half-value layer " + std::to_string(which) + ": the first (1) or the second (2)");
    const HalfValueLayers both = HalfValueLayersIn(material, lookup);
    return which == 1 ? both.first : both.second;
}

Spectrum::HalfValueLayers Spectrum::HalfValueLayersIn(const Material &material, const Lookup &lookup) const
{
    Conditions conditions;
    conditions.lookup = lookup;
    const Evaluator mu(material, {Quantity::kMu}, conditions);
    const std::vector<double> kerma = AirKerma(lookup);
    std::vector<double> attenuation(lines_.size());
    double least = HUGE_VAL, most = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (kerma[i] == 0)
            continue;  // a line without weight bounds nothing
        attenuation[i] = mu.Value(lines_[i].energy, lookup.side);
        least = std::min(least, attenuation[i]);
        most = std::max(most, attenuation[i]);
    }
    const double total = Sum(kerma);
    // The air kerma behind a thickness x, as a fraction of the unattenuated: it falls with x,
    // from the most penetrating line's exp(-least x) above to the least's below.
    const auto kerma_behind = [&](double x) {
        double sum = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            sum += kerma[i] * std::exp(-attenuation[i] * x);
        return sum / total;
    };
    const auto thickness_for = [&](double fraction) {
        return Bisect([&](double x) { return kerma_behind(x) > fraction; }, -std::log(fraction) / most,
                      -std::log(fraction) / least, 1e-12);
    };
    const double first = thickness_for(0.5);
    return {first, thickness_for(0.25) - first};
}

double Spectrum::HomogeneityCoefficient(const Material &material, const Lookup &lookup) const
{
    return HalfValueLayersIn(material, lookup).homogeneity();
}

Spectrum Spectrum::WithWeights(const std::vector<double> &weights) const
{
    std::vector<SpectrumLine> lines = lines_;
    for (std::size_t i = 0; i < lines.size() && i < weights.size(); ++i)
        lines[i].weight = weights[i];
    return Spectrum(std::move(lines));
}

SpectrumReader::SpectrumReader(std::string source, EnergyUnit unit, LineFormat format)
    : source_(FileName(source)), unit_(unit), format_(format)
{
}

namespace {

bool FieldSeparator(char c)
{
    return c == ' ' || c == ',' || c == ';' || (c >= '\t' && c <= '\r');
}

// Whether the first word of a line names the energy column: "energy", "energy_keV", "Energy[eV]",
// "E", "E(MeV)", "E_keV".
bool EnergyHeader(std::string_view word)
{
    std::string lower;
    for (char c : word)
        lower += LowerCase(c);
    if (lower.rfind("energy", 0) == 0)
        return true;
    return lower == "e" || (lower.size() > 1 && lower[0] == 'e' && std::string_view("([_/").find(lower[1]) !=
                                                                        std::string_view::npos);
}

// The energy unit a header names in its first two words, as a word of its own ("energy eV") or
// inside one ("energy_keV", "E(MeV)").
std::optional<EnergyUnit> HeaderUnit(const std::vector<Word> &words)
{
    for (std::size_t i = 0; i < words.size() && i < 2; ++i) {
        const std::string_view w = words[i].text;
        for (std::size_t start = 0; start < w.size();) {
            std::size_t end = start;
            while (end < w.size() && std::isalpha(static_cast<unsigned char>(w[end])))
                ++end;
            const std::string_view token = w.substr(start, end - start);
            for (EnergyUnit unit : {EnergyUnit::kEV, EnergyUnit::kKeV, EnergyUnit::kMeV, EnergyUnit::kGeV})
                if (token == EnergyUnitName(unit))
                    return unit;
            start = end + 1;
        }
    }
    return std::nullopt;
}

// The unit of the intensities a header names in its words after the energy's: "%" or "per 100"
// in any of them, "decay" or "disintegration" (per decay), "/s", "1/s", "per second", "cps" or
// "Bq" (per second).
std::optional<IntensityUnit> HeaderIntensity(const std::vector<Word> &words, std::string *named)
{
    std::string all;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string lower;
        for (char c : words[i].text)
            lower += LowerCase(c);
        all += (all.empty() ? "" : " ") + lower;
    }
    struct Mark {
        const char *text;
        IntensityUnit unit;
    };
    static const Mark kMarks[] = {
        {"%", IntensityUnit::kPercent},          {"per 100", IntensityUnit::kPercent},
        {"per_100", IntensityUnit::kPercent},    {"/100", IntensityUnit::kPercent},
        {"decay", IntensityUnit::kPerDecay},     {"disintegration", IntensityUnit::kPerDecay},
        {"yield", IntensityUnit::kPerDecay},     {"/s", IntensityUnit::kPerSecond},
        {"per second", IntensityUnit::kPerSecond}, {"per_s", IntensityUnit::kPerSecond},
        {"cps", IntensityUnit::kPerSecond},      {"bq", IntensityUnit::kPerSecond},
    };
    for (const Mark &mark : kMarks)
        if (all.find(mark.text) != std::string::npos) {
            *named = mark.text;
            return mark.unit;
        }
    return std::nullopt;
}

}  // namespace

void SpectrumReader::AddLine(std::string_view line)
{
    // Blanks of any kind separate words; a byte-order mark before the first line is none.
    const std::string text = WithAsciiBlanks(++lines_ == 1 ? WithoutByteOrderMark(line) : line);
    std::vector<Word> words = Words(text, FieldSeparator);
    if (words.empty())
        return;
    const bool comment = words[0].text[0] == '#';
    if (comment) {
        words[0].text.remove_prefix(words[0].text.find_first_not_of('#') == std::string_view::npos
                                        ? words[0].text.size()
                                        : words[0].text.find_first_not_of('#'));
        if (words[0].text.empty())
            words.erase(words.begin());
    }
    // A header: the unit of the energies, if it names one.
    if ((comment || (spectrum_.empty() && zeros_ == 0 && !header_)) && !words.empty() &&
        EnergyHeader(words[0].text)) {
        if (const std::optional<EnergyUnit> unit = HeaderUnit(words))
            unit_ = *unit;
        if (const std::optional<IntensityUnit> intensity = HeaderIntensity(words, &intensity_word_))
            intensity_unit_ = intensity;
        header_ = header_ || !comment;
        return;
    }
    if (comment)
        return;
    const std::string where = source_ + ":" + std::to_string(lines_) + ": ";
    if (words.size() != 2)
        throw Error(where + "a line of a " + format_.what + " is an energy and its " + format_.weight + ", such as \"" +
                    format_.example + "\"; this has " + std::to_string(words.size()) +
                    (words.size() == 1 ? " word" : " words"));
    double energy, weight = 0;
    try {
        energy = ParseEnergy(words[0].text, unit_);
    } catch (const Error &error) {
        throw Error(where + error.what());
    }
    const NumberRead read = ReadDecimal(words[1].text.data(), words[1].text.data() + words[1].text.size(), &weight);
    if (read.status != NumberStatus::kOk || read.end != words[1].text.data() + words[1].text.size())
        throw Error(where + "bad " + format_.weight + " " + Quoted(words[1].text) + ": a number");
    if (!(energy > 0) || !std::isfinite(energy))
        throw Error(where + "bad energy " + Quoted(words[0].text) + ": a photon energy is a positive number");
    if (!(weight >= 0) || !std::isfinite(weight))
        throw Error(where + "bad " + format_.weight + " " + Quoted(words[1].text) + ": a" +
                    (format_.weight[0] == 'i' ? "n " : " ") + format_.weight + " is a number of zero or more");
    if (weight == 0) {
        ++zeros_;
        return;
    }
    spectrum_.push_back({energy, weight});
}

std::vector<SpectrumLine> SpectrumReader::Lines() const
{
    if (spectrum_.empty() && zeros_ > 0)
        throw Error(std::string("empty ") + format_.what + ": every " + format_.weight + " is zero");
    if (spectrum_.empty()) {
        std::string weight = format_.weight;
        for (char &c : weight)
            c = static_cast<char>(c - 'a' + 'A');
        throw Error(source_ + ": empty " + format_.what + ": no line \"ENERGY " + weight + "\"");
    }
    return spectrum_;
}

std::vector<SpectrumLine> ReadLinesFile(const std::string &path, EnergyUnit unit, LineFormat format,
                                        SpectrumReader *read)
{
    SpectrumReader reader(path, unit, format);
    ReadTextFile(path, [&reader](std::string_view line, std::int64_t) {
        reader.AddLine(line);
        return true;
    });
    std::vector<SpectrumLine> lines = reader.Lines();
    if (read != nullptr)
        *read = std::move(reader);
    return lines;
}

}  // namespace att
