"""The case file of attcalc (tests/attcalc.cases) asked of the module: every case that Python can
ask (a table of named quantities of one material at energies on the command line; a point source
of nuclides at one distance behind layers, or the thickness of an open last layer for a target)
gives here, through the module's own calls, the numbers attcalc prints, to its printed digits.
The same request, the same answer, in every front end."""

import os
import re
import shlex

import pytest

import attenuation as att

CASES = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "attcalc.cases")

_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}


def _strings(text):
    """The C-style strings of a line of the case file."""
    out = []
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"', text):
        out.append(re.sub(r"\\(x[0-9A-Fa-f]{2}|.)",
                          lambda e: chr(int(e.group(1)[1:], 16)) if e.group(1)[0] == "x"
                          else _ESCAPES.get(e.group(1), e.group(1)), m.group(1)))
    return out


def _cases():
    cases, case, key = [], None, None
    with open(CASES, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t":
                if key == "args":
                    case[key] += _strings(line)
                else:
                    case[key] += "".join(_strings(line))
                continue
            key, _, rest = line.rstrip("\n").partition(" ")
            if key == "args":
                case = {"args": _strings(rest)}
                cases.append(case)
            elif key == "status":
                case["status"] = int(rest)
            else:
                case[key] = "".join(_strings(rest)) if key != "in_path" else rest
    return cases


def _options(args, values, flags):
    """The options of args ({name: value or True}, -L and --nuclide as lists) and the operands,
    or None where an option is not one of values or flags or is given in a form not read here."""
    given, operands, i = {"-L": [], "--nuclide": []}, [], 0
    while i < len(args):
        a = args[i]
        if a in flags:
            given[a] = True
        elif a in values and i + 1 < len(args):
            if a in ("-L", "--nuclide"):
                given[a].append(args[i + 1])
            else:
                given[a] = args[i + 1]
            i += 1
        elif a.startswith("-") and a != "-" and not re.match(r"^-?[0-9.]", a):
            return None
        else:
            operands.append(a)
        i += 1
    return given, operands


def _fmt(value, digits):
    return "%.*g" % (digits, value)


TABLE_VALUES = {"-o", "-i", "-d", "-p"}
TABLE_FLAGS = {"--extrapolate"}
# The quantities of one material a method gives from the energy alone.
OF_ENERGY = {"mu_rho", "muen_rho", "coherent", "incoherent", "photoelectric", "pair_nuclear", "pair_electron",
             "mu_rho_no_coherent", "mu", "muen", "kerma_per_fluence", "hvl", "tvl", "mfp", "hstar10_per_fluence",
             "effective_dose_per_fluence"}


def _table_case(case):
    parsed = _options(case["args"], TABLE_VALUES, TABLE_FLAGS)
    if parsed is None or case.get("status") != 0 or "in" in case or "file" in case or "-o" not in parsed[0]:
        return None
    given, operands = parsed
    columns = given["-o"].split(",")
    if not operands or any(c not in OF_ENERGY | {"energy"} for c in columns) or given["-L"] or given["--nuclide"]:
        return None
    if re.search(r"[a-zA-Z]", " ".join(operands[1:])):  # energies with a unit: -u's territory
        return None
    return given, operands, columns


def _source_case(case):
    values = {"--nuclide", "--source", "--distance", "-L", "--dose", "--cutoff", "--decay", "--chain",
              "--layers-rule", "--buildup-medium", "-p", "--target", "--activity"}
    parsed = _options(case["args"], values, {"--air", "--no-header", "--csv"})
    if parsed is None or case.get("status") != 0 or parsed[1]:
        return None
    given = parsed[0]
    if not given["--nuclide"] and not (given.get("--source") == "-" and "in" in case):
        return None
    if "," in given.get("--distance", "") or ("--activity" in given and given["--nuclide"]) or "--csv" in given:
        return None
    open_layers = [l for l in given["-L"] if not re.match(r"^\s*[0-9.]", l)]
    if open_layers and (open_layers[0] != given["-L"][-1] or "--target" not in given):
        return None
    return given


def _material(text):
    """A layer's material as -L writes it ("water", "H:2 O:1@1" with a density) as Python gives it."""
    name, at, density = text.strip().rpartition("@") if "@" in text else ("", "", text.strip())
    return att.Material(name, density=density) if at else density


def _stack(layers):
    """-L's layers ("2mm Pb") as a Stack of (material, thickness)."""
    if not layers:
        return None
    return att.Stack([(_material(l.split(None, 1)[1]), l.split(None, 1)[0]) for l in layers])


def _summary(out):
    """The summary lines of attcalc's output: {name: (value text, unit)}."""
    found = {}
    for line in out.split("\n"):
        m = re.match(r"^# (\S+) (\S+)(?: (\S+))?$", line)
        if m:
            found[m.group(1)] = (m.group(2), m.group(3) or "")
    return found


ALL = _cases()
TABLES = [(c, t) for c in ALL for t in [_table_case(c)] if t]
SOURCES = [(c, s) for c in ALL for s in [_source_case(c)] if s]


def test_the_cases_python_can_ask_are_many():
    # A parser gone wrong would skip every case and pass: the file holds dozens of each.
    assert len(TABLES) >= 10 and len(SOURCES) >= 10, (len(TABLES), len(SOURCES))


@pytest.mark.parametrize("case, parsed", TABLES, ids=[" ".join(map(shlex.quote, c["args"]))[:80] for c, _ in TABLES])
def test_a_table_as_attcalc_prints_it(case, parsed):
    given, operands, columns = parsed
    digits = int(given.get("-p", 6))
    kw = {"interp": given.get("-i", "partials"), "extrapolate": "--extrapolate" in given}
    material = att.Material(operands[0], density=given.get("-d"))
    rows = [l for l in case["out"].split("\n") if l and not l.startswith("#")]
    assert len(rows) == len(operands) - 1
    for energy_text, row in zip(operands[1:], rows):
        energy = float(energy_text)
        for name, printed in zip(columns, row.split("\t")):
            if name == "energy" or printed == "":
                continue
            assert _fmt(getattr(material, name)(energy, **kw), digits) == printed, (name, energy_text)


@pytest.mark.parametrize("case, given", SOURCES, ids=[" ".join(map(shlex.quote, c["args"]))[:80] for c, _ in SOURCES])
def test_a_source_as_attcalc_prints_it(case, given, tmp_path):
    digits = int(given.get("-p", 6))
    kw = {}
    for option, name in (("--decay", "decay"), ("--cutoff", "cutoff"), ("--chain", "chain")):
        if option in given:
            kw[name] = given[option]
    if "cutoff" in kw and not re.search(r"[a-zA-Z]", kw["cutoff"]):
        kw["cutoff"] = float(kw["cutoff"])
    if given["--nuclide"]:
        nuclides = []
        for n in given["--nuclide"]:
            name, _, activity = n.strip().partition(" ")
            nuclides.append((name, activity.strip()))
        source = att.PointSource.nuclide(nuclides, **kw)
    else:
        if kw:  # a cutoff of lines read from a file is the file's reading, not Python's call
            pytest.skip("a cutoff of a file's lines")
        path = tmp_path / "lines.txt"
        path.write_text(case["in"])
        source = att.PointSource.from_file(str(path), activity=given.get("--activity"))
    rates = {"rule": given.get("--layers-rule", "larger"), "air": "--air" in given}
    if "--buildup-medium" in given:
        rates["buildup_medium"] = given["--buildup-medium"]
    summary = _summary(case["out"])
    layers = given["-L"]
    if "--target" in given:
        *before, last = layers
        stack = _stack(before)
        for broad in (True, False):
            key = "thickness_" + ("broad" if broad else "narrow")
            t = source.thickness_for(given["--target"], given["--distance"], _material(last), stack, broad=broad,
                                     dose=given.get("--dose"), **rates)
            assert _fmt(t, digits) == summary[key][0], key
        return
    stack = _stack(layers)
    dose = given.get("--dose", "air_kerma")
    name = "air_kerma_rate" if dose == "air_kerma" else dose + "_rate"
    for beam, buildup in (("narrow", False), ("broad", True)):
        key = name + ("_" + beam if layers else "_unshielded")
        value = source.air_kerma_rate(given["--distance"], stack, buildup, dose=dose, **rates)
        assert _fmt(value, digits) == summary[key][0], key
