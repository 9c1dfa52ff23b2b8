#!/usr/bin/env python3
"""The material library read from its sources: NIST SRD 126 Table 2, the PNNL-15870 Rev. 2
compendium and NIST's STAR composition list, merged into one list of entries. Shared by
tools/gen_material_table.py (which writes the library into the core), tools/derive_material_keys.py
(which named the entries once) and tools/material_report.py (which says what was merged and left
out).

Rules, in this order:
  - NIST SRD 126 Table 2 (48 materials) stays exactly as it is: keys, names, densities, fractions.
  - PNNL-15870 Rev. 2 comes next: it is the later compilation (2021), made for radiation transport,
    and gives each material's composition with its primary source. Its rows that hold elements
    beyond uranium (Pu, Am) are left out, beyond our tables; so are its rows that are a plain
    element under the element's own name ("Lead"), which the element itself gives. Atom fractions
    are converted to mass fractions with the project's atomic weights; an element listed twice in
    a row (isotopes given apart) is added up.
  - NIST's STAR list comes last; its elements (numbers 1 to 98) are left out but for the forms of
    carbon, which the element does not give.
  - Two entries of different sources are one material when their names are the same words (case,
    punctuation and order aside), or when their elements are the same, every mass fraction within
    1e-3, the densities within 2 % and their names or aliases share a word. The first source keeps
    the entry; the other's name and aliases become aliases.
"""

import decimal
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_atomic_table as elements_table  # noqa: E402

TABLE2 = "NIST SRD 126, Table 2"
PNNL = "PNNL-15870 Rev. 2"
STAR = "NIST SRD 124 (STAR)"
NUMBER_RE = re.compile(r"^[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$")
KEY_RE = re.compile(r"^[a-z0-9]+(-[a-z0-9]+)*$")
OTHER_ELEMENT_NAMES = {"aluminium": 13, "caesium": 55, "sulphur": 16}


def die(where, message):
    sys.exit(f"material library: {where}: {message}")


class Entry:
    def __init__(self, source, number, name, density, fractions):
        self.source = source          # TABLE2, PNNL or STAR
        self.number = number          # the source's own number ("" for Table 2)
        self.name = name
        self.density = density        # decimal text
        self.fractions = fractions    # [(z, Decimal mass fraction)], by first appearance
        self.aliases = []             # texts a user may type for it
        self.key = None
        self.merged = []              # entries of later sources taken as this one

    def reference(self):
        return self.source if not self.number else f"{self.source}, No. {self.number}"


def words(text):
    """A name as a set of lower-case words, punctuation aside."""
    return frozenset(w for w in re.split(r"[^a-z0-9]+", text.lower()) if w)


def normalized(text):
    """A text as lookups compare it: lower case, without blanks, "-", "_", "," and parentheses."""
    return re.sub(r"[\s\-_,()]", "", text.lower())


def load_elements(data):
    elements = elements_table.read_elements(os.path.join(data, "nist-elements-table1.tsv"))
    symbols = {symbol: z for z, (symbol, *_) in elements.items()}
    weights = {z: decimal.Decimal(z) / decimal.Decimal(za) for z, (_, _, za, *_) in elements.items()}
    names = {name.lower(): z for z, (_, name, *_) in elements.items()}
    names.update(OTHER_ELEMENT_NAMES)
    return symbols, weights, names


def parse_tokens(where, text, symbols):
    """[(symbol or None if beyond the tables, Decimal)] of "El:fraction" tokens."""
    tokens = []
    for token in text.split(" "):
        symbol, colon, amount = token.partition(":")
        if not colon or not NUMBER_RE.match(amount) or not re.match(r"^[A-Z][a-z]?$", symbol):
            die(where, f"bad token {token!r}")
        tokens.append((symbol if symbol in symbols else None, symbol, decimal.Decimal(amount)))
    return tokens


def mass_fractions(tokens, symbols, weights, atoms):
    """Mass fractions by atomic number, first appearance first, summing repeated elements."""
    mass = {}
    for symbol, _, amount in tokens:
        z = symbols[symbol]
        mass[z] = mass.get(z, decimal.Decimal(0)) + (amount * weights[z] if atoms else amount)
    total = sum(mass.values())
    return [(z, m / total) for z, m in mass.items()]


def read_table2(data, symbols):
    entries = []
    for where, fields in elements_table.rows(os.path.join(data, "nist-materials.tsv")):
        if len(fields) != 4:
            die(where, "expected 4 columns")
        key, name, density, composition = fields
        parts = []
        for _, symbol, fraction in parse_tokens(where, composition, symbols):
            if symbol not in symbols or any(symbols[symbol] == z for z, _ in parts):
                die(where, f"bad or repeated element {symbol}")
            parts.append((symbols[symbol], fraction))
        entry = Entry(TABLE2, "", name, density, parts)
        entry.key = key
        entries.append(entry)
    return entries


def read_pnnl(data, symbols, weights, element_names):
    entries, beyond, plain = [], [], []
    for where, fields in elements_table.rows(os.path.join(data, "pnnl-15870r2-materials.tsv")):
        if len(fields) != 7:
            die(where, "expected 7 columns")
        number, name, aliases, formula, density, kind, composition = fields
        if kind not in ("weight", "atom") or not NUMBER_RE.match(density):
            die(where, f"bad row {fields!r}")
        tokens = parse_tokens(where, composition, symbols)
        if any(symbol is None for symbol, _, _ in tokens):
            beyond.append((number, name))
            continue
        entry = Entry(PNNL, number, name, density, mass_fractions(tokens, symbols, weights, kind == "atom"))
        entry.aliases = [a for a in aliases.split("|") if a]
        if len(entry.fractions) == 1 and name.lower() in element_names:
            plain.append((number, name))
            continue
        entries.append(entry)
    return entries, beyond, plain


def read_star(data, symbols, weights):
    entries, left_out = [], []
    for where, fields in elements_table.rows(os.path.join(data, "nist-star-materials.tsv")):
        if len(fields) != 4:
            die(where, "expected 4 columns")
        number, name, density, composition = fields
        tokens = parse_tokens(where, composition, symbols)
        if int(number) <= 98 and not name.lower().startswith("carbon"):
            left_out.append((number, name))
            continue
        if any(symbol is None for symbol, _, _ in tokens):
            left_out.append((number, name))
            continue
        entries.append(Entry(STAR, number, name, density, mass_fractions(tokens, symbols, weights, False)))
    return entries, left_out


def composition_difference(a, b):
    """The largest difference of a mass fraction between two entries (all elements of either)."""
    fa, fb = dict(a.fractions), dict(b.fractions)
    total_a, total_b = sum(fa.values()), sum(fb.values())
    return max(abs(fa.get(z, 0) / total_a - fb.get(z, 0) / total_b) for z in set(fa) | set(fb))


def significant_words(entry):
    """The words of an entry's name and aliases that say what it is (four letters or more)."""
    return {w for text in [entry.name] + entry.aliases for w in words(text) if len(w) >= 4 and w.isalpha()}


def same_material(a, b):
    if words(a.name) == words(b.name):
        return True
    if set(dict(a.fractions)) != set(dict(b.fractions)):
        return False
    # The same composition and density under names that share a word: "Sodium Oxide" and
    # "Sodium Monoxide". Names that share none are kept apart, however alike the compositions
    # (polyethylene and butyl rubber are both CH2).
    da, db = decimal.Decimal(a.density), decimal.Decimal(b.density)
    return (composition_difference(a, b) <= decimal.Decimal("0.001") and
            abs(da - db) <= decimal.Decimal("0.02") * da and bool(significant_words(a) & significant_words(b)))


def merge(kept, later):
    """The entries of a later source that are no material of the kept ones, kept ones gaining
    the others' names and aliases."""
    added = []
    for entry in later:
        twin = next((k for k in kept if same_material(k, entry)), None)
        if twin is None:
            added.append(entry)
            continue
        twin.merged.append(entry)
        for alias in [entry.name] + entry.aliases:
            if alias != twin.name and alias not in twin.aliases:
                twin.aliases.append(alias)
    return kept + added


def load(data):
    """The merged library, and what was left out: (entries, report) with report a dict."""
    symbols, weights, element_names = load_elements(data)
    table2 = read_table2(data, symbols)
    pnnl, beyond, plain = read_pnnl(data, symbols, weights, element_names)
    star, star_left_out = read_star(data, symbols, weights)
    entries = merge(merge(table2, pnnl), star)
    report = {"table2": table2, "pnnl": pnnl, "star": star, "pnnl_beyond": beyond,
              "pnnl_plain_elements": plain, "star_left_out": star_left_out}
    return entries, report


def derive_key(name):
    """Lower-case words joined by "-": "Steel, Stainless 304" -> "steel-stainless-304"."""
    return "-".join(w for w in re.split(r"[^a-z0-9]+", name.lower()) if w)
