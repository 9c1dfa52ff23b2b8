// The steps every barrier of a room takes, whatever stands behind it: the unshielded air kerma a
// week at the point from the source's workload, the transmission B = (P/T) / K(0) that meets the
// design goal P at occupancy T, and a thickness of each material from a model of its transmission
// (a fit of a workload's broad-beam transmission, a spectrum through the material, the point
// kernel). A room kind says how its source gives K(0) and how each material lets it through: the
// X-ray rooms of NCRP Report 147 are one kind (XrayRoom); a PET patient or a CT scanner by its DLP
// is another, one file behind this interface.
#ifndef ATT_ROOM_KIND_H
#define ATT_ROOM_KIND_H

#include <memory>
#include <string>

#include <att/rooms/barrier.h>

namespace att {

// How a material lets a source's air kerma through: B at x mm, and the thickness (mm) at which B
// falls to a transmission (0 where it is 1 or more).
class TransmissionModel {
public:
    virtual ~TransmissionModel() = default;
    virtual double Transmission(double mm) const = 0;
    virtual double Thickness(double transmission) const = 0;
};

class RoomKind {
public:
    virtual ~RoomKind() = default;
    // K(0), mGy a week at the point, with the checks of the question and the steps that give it,
    // into the answer. Throws Error for what the kind cannot take.
    virtual void Unshielded(const BarrierQuestion &q, BarrierAnswer *a) const = 0;
    // The thickness of one material for the answer's transmission (its key, model and steps).
    // Throws Error for a material the kind has no model of.
    virtual BarrierThickness ThicknessOf(const BarrierQuestion &q, BarrierAnswer *a, const std::string &material) const = 0;
    // The material of a barrier that names none.
    virtual std::string DefaultMaterial() const = 0;
};

// The X-ray rooms of NCRP Report 147: K(0) from the workload's air kerma per patient at 1 m (K1),
// the use factor and the patients a week; the thickness from Archer's fits, less the
// preshielding, with a tube's spectrum beside them.
const RoomKind &XrayRoom();

// The common steps. Throws Error for a distance, goal or occupancy that cannot be used.
void CheckPoint(const BarrierQuestion &q);
// B = (P/T) / K(0), its step, and a warning where K(0) already meets the goal.
void MeetGoal(const BarrierQuestion &q, BarrierAnswer *a);
// The barrier by the kind: K(0), B, each material's thickness (each material once).
BarrierAnswer SolveBarrierAs(const RoomKind &kind, const BarrierQuestion &q);

}  // namespace att

#endif
