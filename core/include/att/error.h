// Errors of the material API: a message for the user, and what kind of mistake it reports so that
// a front end can add how to mend it in its own terms (an option, a keyword argument).
#ifndef ATT_ERROR_H
#define ATT_ERROR_H

#include <stdexcept>
#include <string>

namespace att {

enum class ErrorKind {
    kInput,             // text or value that cannot be used as given
    kEnergyOutOfRange,  // a photon energy outside the tables, extrapolation not asked for
    kNoDensity,         // a quantity per length asked of a material whose density is unknown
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

}  // namespace att

#endif
