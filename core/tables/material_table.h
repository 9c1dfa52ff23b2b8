// The library of named materials, generated into material_table.cpp. Internal to the core.
#ifndef ATT_MATERIAL_TABLE_H
#define ATT_MATERIAL_TABLE_H

struct MaterialPart {
    int z;
    double fraction;  // by weight, as listed
};

struct MaterialData {
    const char *key;     // "water"
    const char *name;    // "Water, Liquid"
    const char *source;  // "NIST SRD 126, Table 2", "PNNL-15870 Rev. 2, No. 320"
    double density;      // g/cm3
    int parts;
    const MaterialPart *part;
    int aliases;
    const char *const *alias;
};

extern const MaterialData kMaterialData[];
extern const int kMaterialCount;

// Every key, name and alias in the form lookups compare (lower case, without blanks, "-", "_",
// "," and parentheses), sorted by that form (bytewise), then by rank, then by entry.
struct MaterialName {
    const char *normalized;
    const char *text;  // as given
    int entry;         // index in kMaterialData
    int rank;          // 0 key, 1 name, 2 an alias of ours, 3 an alias of a source
};

extern const MaterialName kMaterialNames[];
extern const int kMaterialNameCount;

#endif
