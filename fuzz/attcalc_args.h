// Which attcalc command lines a fuzz run may carry out: none that reads a file (a device, another
// file of the machine) or computes for longer than a run is worth (a grid of millions of
// energies). Dose rates and densities with "/" in their units go through.
#ifndef ATT_FUZZ_ATTCALC_ARGS_H
#define ATT_FUZZ_ATTCALC_ARGS_H

#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Whether a long option as typed ("--sou", "--source=x") may stand for one that names a file.
inline bool NamesFileOption(const std::string &arg)
{
    const std::string name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    for (const char *file_option : {"file", "source", "spectrum"})
        if (!name.empty() && std::string(file_option).compare(0, name.size(), name) == 0)
            return true;
    return false;
}

// Whether a long option as typed may stand for one whose number sets the work: --transport's
// photons, --threads.
inline bool CountsWork(const std::string &arg)
{
    const std::string name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    for (const char *option : {"transport", "threads"})
        if (name.size() >= 3 && std::string(option).compare(0, name.size(), name) == 0)
            return true;
    return false;
}

// args[0] is the program's name.
inline bool Harmless(const std::vector<std::string> &args)
{
    bool transport = false, grid = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.rfind("--", 0) == 0 && a.size() > 2 && CountsWork(a)) {
            // A few hundred photons, a few threads, and no grid of energies to follow them at.
            const std::size_t equals = a.find('=');
            const std::string value = equals != std::string::npos ? a.substr(equals + 1)
                                      : i + 1 < args.size()     ? args[i + 1]
                                                                : "";
            if (std::strtod(value.c_str(), nullptr) > 200)
                return false;
            transport = true;
        }
        grid = grid || a.find(':') != std::string::npos;
    }
    if (transport && grid)
        return false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        const std::string next = i + 1 < args.size() ? args[i + 1] : "-";
        if (a.rfind("--", 0) == 0 && a.size() > 2 && NamesFileOption(a)) {
            // Standard input only: "--source -" or "--source=-".
            const std::size_t equals = a.find('=');
            if ((equals != std::string::npos ? a.substr(equals + 1) : next) != "-")
                return false;
        } else if (a.size() > 1 && a[0] == '-' && a[1] != '-' && a.find('f') != std::string::npos) {
            if (a != "-f" || next != "-")
                return false;
        }
        const std::size_t colon = a.rfind(':');
        if (colon != std::string::npos && std::strtod(a.c_str() + colon + 1, nullptr) > 10000)
            return false;
    }
    return true;
}

}  // namespace fuzz

#endif
