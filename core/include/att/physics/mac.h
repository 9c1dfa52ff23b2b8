// The attenuation core: one material composition per process and its photon mass attenuation
// coefficient. Every failure writes its message to standard error and exits with status 1.
#ifndef ATT_MAC_H
#define ATT_MAC_H

// Adds one element token "symbol:amount" (H:2, Fe:0.25) to the composition; the amount is in
// atoms (or moles) per formula unit.
void SetAtomicTable(const char *token);

// Empties the composition.
void ResetAtomicTable();

// Mass attenuation coefficient mu/rho (cm2/g) of the composition at a photon energy in keV.
double MAC(double energy);

#endif
