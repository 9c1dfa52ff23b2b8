// The buildup factors of ANS-6.4.3 as the core carries them (buildup_table.cpp, generated): the
// geometric-progression coefficients of each medium and response, by increasing energy. Internal
// to the core.
#ifndef ATT_BUILDUP_TABLE_H
#define ATT_BUILDUP_TABLE_H

namespace att {

// What a medium's coefficients are of: the energy absorbed, or the exposure (air kerma).
enum class GpResponse { kAbsorption, kExposure };

struct GpRow {
    double energy;  // keV
    double b, c, a, xk, d;
};

struct GpMedium {
    const char *name;  // as the report spells it: "Lead", "Sulphur", "Water"
    int z;             // 0 for water, air and concrete
    GpResponse response;
    int size;
    const GpRow *rows;
};

extern const GpMedium kGpMedia[];
extern const int kGpMediaCount;

}  // namespace att

#endif
