// The photon cross sections of the elements (NIST XCOM), generated into xcom_table.cpp. Internal
// to the core.
#ifndef ATT_XCOM_TABLE_H
#define ATT_XCOM_TABLE_H

// The five interactions in the order of the table's columns.
constexpr int kInteractions = 5;
enum InteractionColumn { kCoherentColumn, kIncoherentColumn, kPhotoelectricColumn,
                         kPairNuclearColumn, kPairElectronColumn };

struct XcomElement {
    int n;                                  // points
    const double *energy;                   // keV, never decreasing; an edge stands twice
    const double (*value)[kInteractions];   // cm2/g at each energy
};

// Indexed by Z - 1.
extern const XcomElement kXcomTable[92];

#endif
