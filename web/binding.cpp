// The web page's entry into the core, compiled to WebAssembly: a table or a point source asked
// in, the answer out as JSON (numbers for the plot, text and CSV as attcalc prints them), a failure
// as the field it concerns and the core's message. The page only parses and draws. This file
// holds the helpers of every part, the lists the page shows and the bindings; table_binding.cpp
// and source_binding.cpp the two requests.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>
#include <att/request/options.h>
#include <att/request/request.h>
#include <att/beams/dose.h>
#include <att/sources/nuclide.h>
#include <att/sources/source.h>
#include <att/sources/source_report.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "binding.h"

namespace attweb {

std::string Json(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t run = 0;  // where the characters that need no escape begin
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        }
        }
    }
    out.append(text, run, text.size() - run);
    return out + '"';
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[att::kNumberTextSize];
    return std::string(text, att::WriteGeneral(text, value, 17));
}

std::string JsonList(const std::vector<std::string> &items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + Json(items[i]);
    return out + "]";
}

// The core's message with how to mend it on the page.
std::string Message(const att::Error &error)
{
    // The option that mends it, as the page's field: a box to tick, or one to fill.
    const std::string message = error.what();
    const att::OptionInfo *mend = att::MendingOption(error.kind());
    if (mend == nullptr)
        return message;
    std::string field = mend->field;
    if (!mend->takes_value())
        return message + "; " + char(std::toupper(static_cast<unsigned char>(field[0]))) + field.substr(1) +
               " goes beyond";
    return message + "; give it as the " + field;
}

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The words of a text, split at blanks and commas.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The lines of a text, each trimmed, blank ones left out.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = Trimmed(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void Set(att::Request &request, const char *option, const std::string &text)
{
    const std::string value = Trimmed(text);
    if (value.empty())
        return;
    const att::OptionInfo *o = att::FindOption(option);
    In(att::FieldOfOption(option), [&] {
        o->set(request, value);
        return 0;
    });
}

void Set(att::Request &request, const char *option, bool ticked)
{
    if (ticked)
        att::FindOption(option)->set(request, "");
}

std::string Failed(const char *field)
{
    try {
        throw;
    } catch (const Failure &failure) {
        return "{\"ok\":false,\"field\":" + Json(failure.field) + ",\"message\":" + Json(failure.message) + "}";
    } catch (const std::bad_alloc &) {
        return "{\"ok\":false,\"field\":" + Json(field) +
               ",\"message\":\"out of memory: the request is too large for the page; attcalc takes more\"}";
    } catch (const std::exception &error) {
        return "{\"ok\":false,\"field\":" + Json(field) + ",\"message\":" +
               Json(std::string("internal error: ") + error.what()) + "}";
    }
}

// The nuclides, for the search list: key, half-life as evaluated, element.
std::string Nuclides()
{
    std::string out = "[";
    for (const att::Nuclide &n : att::SearchNuclides(""))
        out += std::string(out.size() > 1 ? "," : "") + "{\"key\":" + Json(n.key()) + ",\"element\":" +
               Json(n.element()) + ",\"half_life\":" + Json(n.half_life_text()) + "}";
    return out + "]";
}

// A material as the page shows it when typed: its name, density and how it was read.
std::string Describe(const std::string &text)
{
    try {
        att::Resolution resolution;
        const att::Material m = att::Resolve(text, &resolution);
        return "{\"ok\":true,\"name\":" + Json(m.name()) + ",\"description\":" + Json(m.description()) +
               ",\"density\":" + (m.density() ? JsonNumber(*m.density()) : std::string("null")) +
               ",\"notes\":" + JsonList(resolution.notes) + ",\"warnings\":" + JsonList(resolution.warnings) + "}";
    } catch (const att::Error &error) {
        return "{\"ok\":false,\"field\":\"material\",\"message\":" + Json(error.what()) + "}";
    }
}

// The named materials, for the search list.
std::string Materials()
{
    std::string out = "[";
    for (const att::LibraryEntry &e : att::Library()) {
        std::vector<std::string> aliases;
        for (int i = 0; i < e.aliases(); ++i)
            aliases.push_back(std::string(e.alias(i)));
        out += std::string(out.size() > 1 ? "," : "") + "{\"key\":" + Json(e.key) + ",\"name\":" + Json(e.name) +
               ",\"density\":" + JsonNumber(e.density) + ",\"source\":" + Json(e.source) +
               ",\"aliases\":" + JsonList(aliases) + "}";
    }
    return out + "]";
}

// The quantities a table may hold, for the column choices.
std::string Quantities()
{
    std::string out = "[";
    for (const att::QuantityInfo &q : att::Quantities())
        out += std::string(out.size() > 1 ? "," : "") + "{\"name\":" + Json(q.name) + ",\"unit\":" + Json(q.unit) +
               ",\"meaning\":" + Json(q.meaning) + ",\"density\":" + (q.needs_density ? "true" : "false") +
               ",\"thickness\":" + (q.needs_thickness ? "true" : "false") +
               ",\"interaction\":" + (q.interaction ? "true" : "false") +
               ",\"one\":" + (q.of_one_material ? "true" : "false") + "}";
    return out + "]";
}

// The options with a choice of values, for the page's drop-downs: name and choices (value, label).
std::string Options()
{
    std::string out = "[";
    for (const att::OptionInfo &o : att::RequestOptions()) {
        if (o.choices.empty())
            continue;
        std::string choices;
        for (const att::OptionChoice &c : o.choices)
            choices += std::string(choices.empty() ? "" : ",") + "{\"value\":" + Json(c.value) + ",\"label\":" +
                       Json(c.label) + "}";
        out += std::string(out.size() > 1 ? "," : "") + "{\"name\":" + Json(o.name) + ",\"choices\":[" + choices + "]}";
    }
    return out + "]";
}

std::string Version()
{
    return ATT_VERSION;
}

}  // namespace attweb

using namespace attweb;

EMSCRIPTEN_BINDINGS(attenuation)
{
    emscripten::value_object<Request>("Request")
        .field("material", &Request::material)
        .field("density", &Request::density)
        .field("thickness", &Request::thickness)
        .field("layers", &Request::layers)
        .field("energies", &Request::energies)
        .field("grid", &Request::grid)
        .field("edges", &Request::edges)
        .field("columns", &Request::columns)
        .field("interp", &Request::interp)
        .field("extrapolate", &Request::extrapolate)
        .field("buildup", &Request::buildup)
        .field("layersRule", &Request::layersRule)
        .field("transmission", &Request::transmission)
        .field("unit", &Request::unit)
        .field("precision", &Request::precision);
    emscripten::value_object<SourceRequest>("SourceRequest")
        .field("nuclides", &SourceRequest::nuclides)
        .field("activity", &SourceRequest::activity)
        .field("decay", &SourceRequest::decay)
        .field("cutoff", &SourceRequest::cutoff)
        .field("distance", &SourceRequest::distance)
        .field("layers", &SourceRequest::layers)
        .field("dose", &SourceRequest::dose)
        .field("target", &SourceRequest::target)
        .field("air", &SourceRequest::air)
        .field("layersRule", &SourceRequest::layersRule)
        .field("chain", &SourceRequest::chain)
        .field("buildupMedium", &SourceRequest::buildupMedium)
        .field("shape", &SourceRequest::shape)
        .field("fill", &SourceRequest::fill)
        .field("clad", &SourceRequest::clad)
        .field("extrapolate", &SourceRequest::extrapolate)
        .field("unit", &SourceRequest::unit)
        .field("precision", &SourceRequest::precision);
    emscripten::function("compute", &Compute);
    emscripten::function("source", &Source);
    emscripten::function("room", &Room);
    emscripten::function("tableNumbers", &TableNumbers);
    emscripten::function("nuclides", &Nuclides);
    emscripten::function("describe", &Describe);
    emscripten::function("materials", &Materials);
    emscripten::function("quantities", &Quantities);
    emscripten::function("options", &Options);
    emscripten::function("version", &Version);
}
