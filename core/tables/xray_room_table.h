// The broad-beam transmission fits of diagnostic X-ray barriers and the room data they go with,
// generated into xray_room_table.cpp. Internal to the core.
#ifndef ATT_XRAY_ROOM_TABLE_H
#define ATT_XRAY_ROOM_TABLE_H

// B(x) = [(1 + beta/alpha) exp(alpha gamma x) - beta/alpha]^(-1/gamma), x in mm.
struct ArcherFitData {
    const char *beam;      // "primary", "secondary" (leakage and scatter) or "ct" (CT secondary)
    const char *key;       // a workload distribution ("Chest Room") or a potential ("100 kVp")
    const char *material;  // "Lead", "Concrete", "Gypsum Wallboard", "Steel", "Plate Glass", "Wood"
    double alpha;          // 1/mm
    double beta;           // 1/mm
    double gamma;
    const char *source;    // the table or figure it is printed in
};
extern const ArcherFitData kArcherFits[];
extern const int kArcherFitCount;

// A number of the room data: what it is, of what, which column, its value and unit.
struct RoomDatum {
    const char *quantity;  // "K1P_primary_air_kerma_per_patient_at_1m", "Table4.7_secondary_at_1m", ...
    const char *key;       // "Chest Room", "Rad Room (all barriers)", ...
    const char *column;    // "leakage", "K1sec leakage+side-scatter", ...
    double value;
    const char *unit;
};
extern const RoomDatum kRoomData[];
extern const int kRoomDatumCount;

#endif
