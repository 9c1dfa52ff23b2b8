// Errors of the material API: a message for the user, and what kind of mistake it reports so that
// a front end can add how to mend it in its own terms (an option, a keyword argument).
#ifndef ATT_ERROR_H
#define ATT_ERROR_H

#include <stdexcept>
#include <string>
#include <string_view>

namespace att {

enum class ErrorKind {
    kInput,             // text or value that cannot be used as given
    kEnergyOutOfRange,  // a photon energy outside the tables, extrapolation not asked for
    kNoDensity,         // a quantity per length asked of a material whose density is unknown
    kNoThickness,       // a quantity of a layer asked without its thickness
    kBeyondData,        // a quantity that no table gives at that energy (mu_en/rho above 20 MeV)
    kDepthOutOfRange,   // a buildup factor beyond the 40 mean free paths of its data, extrapolation
                        // not asked for
};

class Error : public std::runtime_error {
public:
    explicit Error(const std::string &message, ErrorKind kind = ErrorKind::kInput)
        : std::runtime_error(message), kind_(kind)
    {
    }
    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

// A text as a message quotes it: in double quotes, control characters and bytes that are not
// well-formed UTF-8 written \xNN, a long text cut short with "…" before the closing quote.
std::string Quoted(std::string_view text);

}  // namespace att

#endif
