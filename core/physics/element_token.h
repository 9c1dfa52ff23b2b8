// The element token "symbol:amount" (H:2, Fe:0.25) of attform and attmix, read without ending the
// process, for the legacy composition state and the material API alike. Internal to the core.
#ifndef ATT_ELEMENT_TOKEN_H
#define ATT_ELEMENT_TOKEN_H

enum class TokenStatus {
    kOk,
    kMissing,  // empty, or only spaces and tabs
    kBad,      // not symbol:amount, an unknown symbol, an unreadable, negative or infinite amount
};

// Reads one token: spaces and tabs, a one- or two-letter symbol (case-sensitive) and a colon,
// then an amount read as "%lf" reads it, right after the colon (what follows the number is
// ignored). Stores the atomic number and the amount in atoms per formula unit when kOk.
TokenStatus ParseElementToken(const char *token, int *z, double *moles);

#endif
