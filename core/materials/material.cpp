// Materials: construction from every kind of description, the mixture rule, the named materials.
// (The resolver of a user's text is resolve.cpp.)

#include <att/materials/material.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "atomic_table.h"
#include "compiled.h"
#include "coefficients_internal.h"
#include "element_token.h"
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/units.h>
#include "formula_internal.h"
#include "interpolation.h"
#include "text.h"

namespace att {

namespace {

std::vector<Material> MakeNamedMaterials()
{
    std::vector<Material> materials;
    for (const LibraryEntry &entry : Library())
        materials.push_back(entry.MakeMaterial());
    return materials;
}

}  // namespace

// The material of a formula's atoms: each element's mass is its atoms x its atomic weight.
Material AtomsMaterial(std::string_view formula, const std::vector<AtomCount> &atoms)
{
    std::vector<Constituent> constituents;
    for (const AtomCount &a : atoms)
        constituents.push_back({a.z, a.atoms * AtomicTable[a.z - 1].atomic_weight});
    return Material(std::string(formula), "chemical formula", std::move(constituents));
}


Material::Material(std::string name, std::string description, std::vector<Constituent> constituents,
                   std::optional<double> density)
    : name_(std::move(name)), description_(std::move(description)), total_(0),
      compiled_(std::make_shared<CompiledCurves>())
{
    for (const Constituent &c : constituents) {
        if (c.z < 1 || c.z > kElements)
            throw Error("no element of atomic number " + std::to_string(c.z) + " in the tables");
        if (!(c.mass >= 0))
            throw Error(Quoted(name_) + ": the mass of an element is not a number of zero or more");
        if (std::isinf(c.mass))
            throw Error(Quoted(name_) + ": the masses of its elements overflow");
        auto same = std::find_if(constituents_.begin(), constituents_.end(),
                                 [&c](const Constituent &d) { return d.z == c.z; });
        if (same == constituents_.end())
            constituents_.push_back(c);
        else
            same->mass += c.mass;
        total_ += c.mass;
    }
    if (!std::isfinite(total_))
        throw Error(Quoted(name_) + ": the masses of its elements overflow");
    // An element without mass adds nothing to any sum.
    constituents_.erase(std::remove_if(constituents_.begin(), constituents_.end(),
                                       [](const Constituent &c) { return c.mass == 0; }),
                        constituents_.end());
    if (total_ == 0)
        throw Error(Quoted(name_) + " has no mass: every amount is zero");
    for (const Constituent &c : constituents_)
        fractions_.push_back(c.mass / total_);
    if (density)
        SetDensity(*density);
}

void Material::SetDensity(double density)
{
    if (const char *fault = DensityFault(density))
        throw Error("bad density " + NumberText(density) + " g/cm3: " + fault);
    density_ = density;
}

std::vector<std::pair<int, double>> Material::MassFractions() const
{
    std::vector<std::pair<int, double>> fractions;
    for (const Constituent &c : constituents_)
        fractions.emplace_back(c.z, c.mass / total_);
    std::sort(fractions.begin(), fractions.end());
    return fractions;
}

double Material::ZOverA() const
{
    double sum = 0;
    for (const auto &[z, fraction] : MassFractions())
        sum += fraction * kElementData[z - 1].z_over_a;
    return sum;
}

double Material::MassCoefficient(Coefficient coefficient, double energy, const Lookup &lookup) const
{
    CheckEnergy(energy, lookup);
    CheckModelHas(coefficient, lookup);
    if (coefficient == Coefficient::kMuEnRho)
        CheckMuEnEnergy(energy);
    if (lookup.interpolation == Interpolation::kPartials && coefficient != Coefficient::kMuEnRho)
        return InteractionsAt(energy, lookup).Of(coefficient);
    const double log_energy =
        lookup.interpolation != Interpolation::kLinear ? std::log(energy) : 0.0;
    const Constituent *c = constituents_.data();
    const int n = static_cast<int>(constituents_.size());
    const auto mass = [c](int i) { return c[i].mass; };
    const double value =
        coefficient == Coefficient::kMuEnRho
            ? MassWeightedMean(n, total_, mass,
                               [&](int i) { return MuEnTable3(c[i].z, energy, log_energy, lookup); })
            : MassWeightedMean(n, total_, mass, [&](int i) {
                  return std::exp(LogMuRhoTable3(c[i].z, energy, log_energy, lookup));
              });
    return FiniteCoefficient(value, energy);
}

Interactions Material::InteractionsAt(double energy, const Lookup &lookup) const
{
    CheckEnergy(energy, lookup);
    CheckModelHas(Coefficient::kCoherent, lookup);
    const double log_energy = std::log(energy);
    double sum[kInteractions] = {0, 0, 0, 0, 0};
    for (std::size_t k = 0; k < constituents_.size(); ++k) {
        double parts[kInteractions];
        ElementInteractions(constituents_[k].z, energy, log_energy, lookup, parts);
        const double fraction = fractions_[k];
        for (int column = 0; column < kInteractions; ++column)
            sum[column] += fraction * parts[column];
    }
    Interactions i{sum[0], sum[1], sum[2], sum[3], sum[4]};
    FiniteCoefficient(i.Total(), energy);
    return i;
}

std::vector<Edge> Material::Edges() const
{
    std::vector<Edge> edges;
    for (const auto &[z, fraction] : MassFractions())
        for (const Edge &edge : ElementEdges(z))
            edges.push_back(edge);
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge &a, const Edge &b) { return a.energy < b.energy; });
    return edges;
}

Material ElementMaterial(const Element &element)
{
    return Material(element.symbol, element.name, {{element.z, element.atomic_weight}},
                    element.density);
}

Material FormulaMaterial(std::string_view formula)
{
    return AtomsMaterial(formula, ParseFormula(formula));
}

Material TokenMaterial(const std::vector<std::string> &tokens, std::string name)
{
    std::vector<Constituent> constituents;
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        int z = 0;
        double moles = 0;
        switch (ParseElementToken(token->c_str(), &z, &moles)) {
        case TokenStatus::kMissing:
            throw Error("missing element token (symbol:amount, such as H:2)");
        case TokenStatus::kBad:
            throw Error("bad element token " + Quoted(*token) + " (symbol:amount, such as H:2)");
        case TokenStatus::kOk:
            constituents.push_back({z, moles * AtomicTable[z - 1].atomic_weight});
        }
    }
    return Material(std::move(name), "element tokens", std::move(constituents));
}

std::string MassFractionWarning(const std::vector<std::string> &tokens)
{
    if (tokens.size() < 2)
        return "";
    double sum = 0;
    std::string mixture;
    for (const std::string &token : tokens) {
        int z = 0;
        double amount = 0;
        if (ParseElementToken(token.c_str(), &z, &amount) != TokenStatus::kOk || !(amount > 0 && amount < 1))
            return "";
        sum += amount;
        mixture += std::string(mixture.empty() ? "" : " + ") + token.substr(token.find(':') + 1) + " " +
                   token.substr(0, token.find(':'));
    }
    if (std::fabs(sum - 1) > 0.02)
        return "";
    std::string text;
    for (const std::string &token : tokens)
        text += (text.empty() ? "" : " ") + token;
    return "the amounts of " + Quoted(text) + " sum to " + NumberText(sum, 4) +
           ", as mass fractions do, but element tokens count atoms (H:2 O:1); for mass fractions give a mixture "
           "by mass: " + Quoted(mixture);
}

const std::vector<Material> &NamedMaterials()
{
    static const std::vector<Material> materials = MakeNamedMaterials();
    return materials;
}

const Material *FindNamedMaterial(std::string_view key)
{
    const LibraryMatch match = LookupLibrary(key);
    return match.entry != nullptr ? &NamedMaterials()[match.entry->index] : nullptr;
}

Material MixMaterials(const std::vector<std::pair<double, Material>> &parts, std::string name)
{
    double total = 0;
    for (const auto &[weight, material] : parts) {
        if (!(weight >= 0) || !std::isfinite(weight))
            throw Error("bad weight " + NumberText(weight) + " of " + Quoted(material.name()) +
                        ": a weight is a number of zero or more");
        total += weight;
    }
    if (!(total > 0) || !std::isfinite(total))
        throw Error(total > 0 ? "the weights of the mixture overflow"
                              : "the weights of the mixture sum to zero");
    std::vector<Constituent> constituents;
    for (const auto &[weight, material] : parts) {
        double mass = 0;
        for (const Constituent &c : material.constituents())
            mass += c.mass;
        for (const Constituent &c : material.constituents())
            constituents.push_back({c.z, weight / total * (c.mass / mass)});
    }
    return Material(std::move(name), "mixture by mass", std::move(constituents));
}

}  // namespace att
