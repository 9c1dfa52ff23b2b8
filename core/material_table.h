// The library of named materials. Internal to the core.
#ifndef ATT_MATERIAL_TABLE_H
#define ATT_MATERIAL_TABLE_H

struct MaterialPart {
    int z;
    double fraction;  // by weight, as listed
};

struct MaterialData {
    const char *key;   // "water"
    const char *name;  // "Water, Liquid"
    double density;    // g/cm3
    int parts;
    const MaterialPart *part;
};

extern const MaterialData kMaterialData[];
extern const int kMaterialCount;

#endif
