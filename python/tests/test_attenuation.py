"""The Python module against the programs built from the same core, and its handling of arrays,
scalars and mistakes. ATTCALC and ATTFORM name the built programs; the build sets them."""

import os
import re
import subprocess
import sys
import threading

import numpy as np
import pytest

import attenuation as att

ATTCALC = os.environ.get("ATTCALC", "attcalc")
ATTFORM = os.environ.get("ATTFORM", "attform")
HERE = os.path.dirname(os.path.abspath(__file__))

ENERGIES = [1, 1.5, 7.112, 10, 33.1694, 60, 88.0045, 100, 662, 1250, 5000, 20000]
COLUMNS = ["mu_rho", "muen_rho", "mu", "muen", "transmission", "hvl", "tvl", "mfp"]


def attcalc(*args, stdin=None):
    done = subprocess.run([ATTCALC, *args], input=stdin, capture_output=True, text=True, check=True)
    return [line.split("\t") for line in done.stdout.splitlines() if not line.startswith("#")]


def same_as_attcalc(material, args, energies, interp="loglog", extrapolate=False, thickness=1.0):
    """Every column at every energy, to 17 significant digits, from attcalc and from Python."""
    options = ["-p", "17", "-x", repr(thickness), "-i", interp, "-o", "energy," + ",".join(COLUMNS)]
    if extrapolate:
        options.append("--extrapolate")
    rows = attcalc(*options, *args, *[repr(e) for e in energies])
    assert len(rows) == len(energies)
    kw = {"interp": interp, "extrapolate": extrapolate}
    values = {
        "mu_rho": material.mu_rho(energies, **kw), "muen_rho": material.muen_rho(energies, **kw),
        "mu": material.mu(energies, **kw), "muen": material.muen(energies, **kw),
        "transmission": material.transmission(energies, thickness, **kw),
        "hvl": material.hvl(energies, **kw), "tvl": material.tvl(energies, **kw),
        "mfp": material.mfp(energies, **kw),
    }
    for i, row in enumerate(rows):
        for k, column in enumerate(COLUMNS):
            assert row[k + 1] == "%.17g" % values[column][i], (args, column, energies[i])


@pytest.mark.parametrize("text, density", [
    ("water", None),                              # named material
    ("BONE-CORTICAL-ICRU44", None),
    ("Pb", None),                                 # element by symbol
    ("lead", None),                               # and by name
    ("H2O", 1.0),                                 # formula
    ("Ca5(PO4)3OH", 3.16),
    ("CuSO4·5H2O", 2.286),
    ("Fe0.7Cr0.18Ni0.1", 7.9),
    ("H:2 O:1", 1.0),                             # element tokens
    ("0.9 water + 0.1 NaCl", 1.07),               # mixtures
    ("70% concrete-ordinary + 30% Fe", 3.5),
])
def test_values_are_those_of_attcalc(text, density):
    material = att.Material(text, density=density)
    args = (["-d", repr(density)] if density else []) + [text]
    same_as_attcalc(material, args, ENERGIES)
    same_as_attcalc(material, args, ENERGIES, interp="linear")
    same_as_attcalc(material, args, ENERGIES, interp="partials")
    same_as_attcalc(material, args, [0.5], extrapolate=True)
    same_as_attcalc(material, args, [0.5], interp="partials", extrapolate=True)


def test_composition_file(tmp_path):
    path = tmp_path / "blend.txt"
    path.write_text("2.0\n3 H:2 O:1\n1 Pb:1\nend\nnotes after the list\n")
    material = att.Material.from_file(str(path))
    assert material.density == 2.0
    same_as_attcalc(material, ["-f", str(path)], ENERGIES)
    assert att.Material.from_file(str(path), density=3.0).density == 3.0


def test_linear_interpolation_is_attforms():
    energies = np.exp(np.linspace(0, np.log(20000), 2001))
    text = "".join("%.17g\n" % e for e in energies)
    done = subprocess.run([ATTFORM, "11.35", "Pb:1", "H:0.5"], input=text, capture_output=True,
                          text=True, check=True)
    material = att.Material("Pb:1 H:0.5", density=11.35)
    ours = ["%lf\t%lf" % (e, mu) for e, mu in zip(energies, material.mu(energies, interp="linear"))]
    assert ours == done.stdout.splitlines()


def test_properties():
    water = att.Material("water")
    assert water.name == "water"
    assert water.description == "Water, Liquid"
    assert water.density == 1.0
    assert water.mass_fractions == {"H": 0.111898, "O": 0.888102}
    assert att.Material("H2O").density is None
    assert att.Material("H2O", density=0.9).density == 0.9
    assert abs(water.z_over_a - 0.55508) < 1e-5
    assert repr(water) == "Material('water', density=1)"
    assert repr(att.Material("NaCl")) == "Material('NaCl')"
    fractions = att.Material("0.9 water + 0.1 NaCl").mass_fractions
    assert list(fractions) == ["H", "O", "Na", "Cl"]
    assert abs(sum(fractions.values()) - 1) < 1e-15
    edges = att.Material("Pb").edges()
    assert edges[0] == ("Pb", "M5", 2.484) and edges[-1] == ("Pb", "K", 88.0045) and len(edges) == 9
    assert att.Material("water").edges() == []
    library = att.materials()
    assert len(library) == 425
    water = next(entry for entry in library if entry.key == "water")
    assert (water.name, water.density, water.source) == ("Water, Liquid", 1.0, "NIST SRD 126, Table 2")
    nai = att.materials(search="NaI(Tl)")
    assert [entry.key for entry in nai] == ["sodium-iodide-0-2-wt-thalium-doped"]
    assert nai[0].source == "PNNL-15870 Rev. 2, No. 320" and "NaI(Tl)" in nai[0].aliases
    steels = att.materials("steel")
    assert len(steels) >= 14 and all("steel" in (e.key + e.name + "".join(e.aliases)).lower() for e in steels)
    assert att.element("lead")["z"] == 82 and att.element("Pb")["density"] == 11.35
    assert att.__version__.startswith("1.")


def test_both_sides_of_an_edge():
    lead = att.Material("Pb")
    assert "%.4g" % lead.mu_rho(88.0045, interp="loglog") == "7.683"
    assert "%.4g" % lead.mu_rho(88.0045, side="below", interp="loglog") == "1.91"
    rows = attcalc("-p", "17", "-g", "80:100:3", "-e", "-o", "energy,mu_rho,muen_rho", "Pb")
    assert [r[0] for r in rows] == ["80", "88.004499999999993", "88.004499999999993", "89.442719099991592", "100"]
    assert rows[1][1:] == ["%.17g" % lead.mu_rho(88.0045, side="below"), "%.17g" % lead.muen_rho(88.0045, side="below")]
    assert rows[2][1:] == ["%.17g" % lead.mu_rho(88.0045), "%.17g" % lead.muen_rho(88.0045)]
    # A number takes a shorter path than an array: the same value, or the same error.
    for name in ("mu_rho", "mu_rho_no_coherent", "muen_rho", "mu", "hvl"):
        for interp in ("partials", "loglog"):
            for side in ("above", "below"):
                for energy in (88.0045, 88.0, 1.0, 20000.0):
                    f = getattr(lead, name)
                    try:
                        expected = f([energy], interp=interp, side=side)[0]
                    except ValueError as error:
                        with pytest.raises(ValueError, match=re.escape(str(error))):
                            f(energy, interp=interp, side=side)
                        continue
                    assert f(energy, interp=interp, side=side) == expected, (name, interp, side, energy)


def test_shapes_dtypes_scalars_and_lists():
    water = att.Material("water")
    scalar = water.mu_rho(662.0)
    assert type(scalar) is float
    assert type(water.mu_rho(662)) is float
    assert type(water.mu_rho(np.float32(662))) is float
    assert type(water.mu_rho(np.int64(662))) is float
    assert water.mu_rho([662])[0] == scalar
    grid = np.array([[1, 10, 100], [662, 1000, 20000]])
    for dtype in (np.float64, np.float32, np.int32, np.int64, np.uint16, np.float16):
        e = grid.astype(dtype)
        out = water.mu_rho(e)
        assert out.shape == (2, 3) and out.dtype == np.float64, dtype
        assert np.array_equal(out, water.mu_rho(e.astype(np.float64).ravel()).reshape(2, 3)), dtype
    zero_d = water.mu_rho(np.array(662.0))
    assert isinstance(zero_d, np.ndarray) and zero_d.shape == () and zero_d == scalar
    empty = water.mu_rho(np.array([]))
    assert empty.shape == (0,) and empty.dtype == np.float64
    assert water.mu_rho(np.empty((0, 3))).shape == (0, 3)
    strided = np.arange(1.0, 101.0)[::7]
    assert np.array_equal(water.mu_rho(strided), water.mu_rho(strided.copy()))
    transposed = grid.T.astype(float)
    assert np.array_equal(water.mu_rho(transposed), water.mu_rho(grid.astype(float)).T)
    assert np.allclose(water.transmission(grid, 2.0), np.exp(-2.0 * water.mu(grid)), rtol=1e-15, atol=0)


def test_threads_share_materials():
    water = att.Material("water")
    energies = np.exp(np.linspace(0, np.log(20000), 100000))
    expected = water.mu_rho(energies)
    results = [None] * 4

    def work(i):
        results[i] = water.mu_rho(energies)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(np.array_equal(r, expected) for r in results)


@pytest.mark.parametrize("call, kind, message", [
    (lambda: att.Material("watr"), ValueError, 'unknown material "watr"'),
    (lambda: att.Material("watr"), ValueError, 'unknown material "watr" (did you mean water?)'),
    (lambda: att.Material("soil"), ValueError, 'ambiguous material "soil": it names '),
    (lambda: att.Material("Ca5(PO4"), ValueError, 'bad formula "Ca5(PO4": unbalanced "(" at column 4'),
    (lambda: att.Material("H2Xx"), ValueError, 'bad formula "H2Xx": unknown element "Xx" at column 3'),
    (lambda: att.Material("0.9 water + NaCl"), ValueError,
     'bad mixture "0.9 water + NaCl": missing weight before "NaCl" at column 13'),
    (lambda: att.Material(""), ValueError, "no material given"),
    (lambda: att.Material("water", density=-1), ValueError,
     "bad density -1 g/cm3: a density is a positive number"),
    (lambda: att.Material("H2O").mu(662), ValueError,
     'no density known for "H2O": mu needs one (g/cm3); give it as density=RHO'),
    (lambda: att.Material("H2O").hvl([662]), ValueError, 'no density known for "H2O"'),
    (lambda: att.Material("water").mu_rho(0.5), ValueError,
     "energy 0.5 keV is outside the tables (1 keV to 100 GeV); extrapolate=True goes beyond"),
    (lambda: att.Material("water").mu_rho(0.5, interp="loglog"), ValueError,
     "energy 0.5 keV is outside the tables (1 keV to 20 MeV); extrapolate=True goes beyond"),
    (lambda: att.Material("water").muen_rho([100, 25000.5]), ValueError,
     "mu_en/rho is tabulated up to 20 MeV only: none at 25000.5 keV"),
    # Below the dose tables (10 keV) there is no number to give: refused, not a stray denormal.
    (lambda: att.Material("water").hstar10_per_fluence([20, 5]), ValueError,
     "hstar10 per fluence is tabulated from 10 keV to 10 MeV: none at 5 keV"),
    (lambda: att.Material("water").effective_dose_per_fluence(8), ValueError,
     "effective-AP per fluence is tabulated from 10 keV"),
    (lambda: att.Material("water").mu_rho([100, 0]), ValueError,
     "bad energy 0 keV: a photon energy is a positive number"),
    (lambda: att.Material("water").mu_rho(np.nan, extrapolate=True), ValueError,
     "bad energy nan keV"),
    (lambda: att.Material("water").mu_rho(-np.inf), ValueError, "bad energy -inf keV"),
    (lambda: att.Material("water").mu_rho_no_coherent(662, interp="loglog"), ValueError,
     "mu_rho_no_coherent is one of the interactions, which the partials model gives"),
    (lambda: att.Material("water").mu_rho(662, interp="cubic"), ValueError,
     'unknown interpolation "cubic": partials, loglog or linear'),
    (lambda: att.Material("water").transmission(662, -1), ValueError, "bad thickness -1 cm"),
    (lambda: att.Material("Pb").mu_rho(88.0045, side="left"), ValueError,
     'unknown side of an edge "left": above or below'),
    (lambda: att.Material("water").mu_rho(np.array([1 + 1j])), TypeError,
     "energies are real numbers (keV), not complex128"),
    (lambda: att.Material("water").mu_rho("662 kev"), ValueError, 'bad energy "662 kev": the unit is'),
    (lambda: att.Material("water").mu_rho([1, "a"]), TypeError, "energies are real numbers"),
    (lambda: att.Material.from_file("/nonexistent/blend.txt"), ValueError,
     'cannot open "/nonexistent/blend.txt": No such file or directory'),
    (lambda: att.element("Xx"), ValueError, 'unknown element "Xx"'),
])
def test_every_mistake_is_named(call, kind, message):
    with pytest.raises(kind) as raised:
        call()
    assert str(raised.value).startswith(message)


def test_a_bad_composition_file_names_its_line(tmp_path):
    path = tmp_path / "bad.txt"
    path.write_text("1.0\n1 H:2 O:1\n2 Xx:1\n")
    with pytest.raises(ValueError) as raised:
        att.Material.from_file(str(path))
    assert str(raised.value) == f'{path}:3: bad element token "Xx:1" (symbol:amount, such as H:2)'


def test_every_public_name_has_a_docstring():
    public = [getattr(att, name) for name in dir(att) if not name.startswith("_")]
    public += [getattr(att.Material, name) for name in dir(att.Material) if not name.startswith("_")]
    for thing in public:
        assert thing.__doc__ and len(thing.__doc__.strip()) > 20, thing
    assert "named material" in att.Material.__doc__


def test_install_places_the_module_on_the_interpreters_path():
    script = os.path.join(HERE, "..", "install_dir.py")
    for prefix in ("/usr", "/usr/local"):
        done = subprocess.run([sys.executable, script, prefix], capture_output=True, text=True,
                              check=True)
        assert done.stdout in sys.path, prefix


def test_interactions_sum_to_mu_rho():
    lead = att.Material("Pb")
    energies = np.geomspace(1, 1e8, 500)
    parts = [getattr(lead, name)(energies) for name in
             ("coherent", "incoherent", "photoelectric", "pair_nuclear", "pair_electron")]
    # mu/rho comes from the material's compiled curve, within 1e-9 of the sum of the parts.
    assert np.allclose(sum(parts), lead.mu_rho(energies), rtol=1e-10, atol=0)
    assert np.allclose(sum(parts[1:]), lead.mu_rho_no_coherent(energies), rtol=1e-10, atol=0)
    assert lead.pair_nuclear(1000) == 0 and lead.pair_electron(2000) == 0
    # At a table energy, XCOM's printed values.
    assert lead.photoelectric(1250) == 0.01168 and lead.coherent(1250) == 0.00193
    # The default is the interactions model; Table 3's models give what they gave.
    assert lead.mu_rho(662) == lead.mu_rho(662, interp="partials") != lead.mu_rho(662, interp="loglog")
    assert "%.6g" % att.Material("water").mu_rho(662, interp="loglog") == "0.085676"


@pytest.mark.parametrize("call, kind, message", [
    (lambda: att.Material("water").muen_rho(30000), ValueError,
     "mu_en/rho is tabulated up to 20 MeV only: none at 30000 keV"),
    (lambda: att.Material("water").muen_rho(30000, extrapolate=True), ValueError,
     "mu_en/rho is tabulated up to 20 MeV only"),
    (lambda: att.Material("water").coherent(100, interp="loglog"), ValueError,
     "coherent is one of the interactions, which the partials model gives"),
    (lambda: att.Material("water").mu_rho(10**400), ValueError,
     'bad energy "1000000000000000000000000000000'),
    (lambda: att.Material("water").mu_rho(np.datetime64("2020-01-01")), TypeError,
     "energies are real numbers (keV), not datetime64[D]"),
    (lambda: att.Material("water").mu_rho(np.array(["2020-01-01"], dtype="datetime64[D]")), TypeError,
     "energies are real numbers (keV), not datetime64[D]"),
    (lambda: att.Material("water").mu_rho(np.array([1], dtype="timedelta64[s]")), TypeError,
     "energies are real numbers (keV), not timedelta64[s]"),
    (lambda: att.Material.from_file("file.txt\0junk"), ValueError,
     'cannot open "file.txt\\x00junk": a path holds no NUL character'),
    (lambda: att.Material(b"\xed\xa0\x80"), ValueError,
     'bad formula "\\xED\\xA0\\x80": stray character "\\xED" at column 1'),
    (lambda: att.element(b"\xff"), ValueError, 'unknown element "\\xFF": a symbol (Pb) or a name (lead)'),
    (lambda: att.Material("Pb", density=1e308).transmission(1, 0), ValueError,
     'transmission of "Pb" at 1 keV is not a finite number (density 1e+308 g/cm3, thickness 0 cm)'),
    (lambda: att.Material("water").transmission(662, [1, -1]), ValueError, "bad thickness -1 cm"),
    (lambda: att.Material("water").transmission(662, "1 furlong"), ValueError, 'bad thickness "1 furlong"'),
    (lambda: att.Material("water").transmission(662, ["1cm"]), TypeError, "thicknesses are real numbers"),
    (lambda: att.Stack([("Pb", -1)]), ValueError, "bad thickness -1 cm of layer 1 (Pb): a thickness is a number of "
     "zero or more"),
    (lambda: att.Stack([("SiO2", 1)]), ValueError, 'no density known for "SiO2" in layer 1 (SiO2): a layer needs one'),
    (lambda: att.Stack([]), ValueError, "no layers given: a stack needs at least one"),
    (lambda: att.Stack([("Pb", None), ("water", 1)]), ValueError, "layer 1 (Pb) has no thickness: only the last"),
    (lambda: att.PointSource([(662, "1e9")]), TypeError, 'bad intensity "\'1e9\'": a number, not a text'),
    (lambda: att.PointSource([(662, 1)], activity=[1]), TypeError, 'bad activity "[1]": a number, not list'),
    (lambda: att.PointSource([(662, 1)], activity=10**400), ValueError, "bad activity"),
    (lambda: att.PointSource([(662, 1)], activity=1e-320), ValueError, "bad activity 1e-320 Bq: too small"),
    (lambda: att.PointSource([(662, 1e9)]).air_kerma_rate(1e-200), ValueError,
     "the air-kerma rate at 1e-200 cm is beyond the range of numbers"),
    (lambda: att.Stack([("Pb", object())]), TypeError, "bad thickness"),
    (lambda: att.Stack([("Pb", "2 furlongs")]), ValueError, 'bad thickness "2 furlongs"'),
])
def test_hostile_input_is_named(call, kind, message):
    with pytest.raises(kind) as raised:
        call()
    assert str(raised.value).startswith(message)


def test_units_in_texts_and_the_scale_of_weights():
    # Lengths, densities, energies and activities may be texts with units; the weights' scale
    # changes no transmission.
    assert att.Stack([("Pb", "2mm")]).layers[0][1] == pytest.approx(0.2)
    assert len(att.Stack([("Pb", "2mm"), ("water", "1 cm")])) == 2
    assert att.Material("SiO2", density="2.2g/cm3").density == 2.2
    lead = att.Material("Pb")
    assert lead.transmission("1.25MeV", "2mm") == lead.transmission(1250, 0.2)
    source = att.PointSource([(662, 1e9)])
    rates = source.air_kerma_rate(np.array([[100.0, 200.0]]))
    assert rates.shape == (1, 2) and rates[0, 0] == pytest.approx(4 * rates[0, 1], rel=1e-12)
    assert source.air_kerma_rate("1m", per_line=True).shape == (1,)
    assert source.air_kerma_rate([1, 2], per_line=True).shape == (2, 1)
    one = att.PointSource([(662, 0.851)], activity="1GBq").air_kerma_rate(100.0)
    assert att.PointSource([("662keV", 0.851)], activity=1e9).air_kerma_rate(100.0) == pytest.approx(one, rel=1e-15)
    al = att.Material("Al")
    huge = att.Spectrum([30, 60], [1e308, 1e308])
    plain = att.Spectrum([30, 60], [1, 1])
    for by in ("fluence", "energy", "air_kerma"):
        assert huge.transmission(al, 0.1, by=by) == pytest.approx(plain.transmission(al, 0.1, by=by), rel=1e-14)
    assert huge.hvl("Al") == pytest.approx(plain.hvl("Al"), rel=1e-12)
    assert huge.mean_energy() == pytest.approx(45)


def test_materials_are_values():
    import copy
    import pickle
    brine = att.Material("0.9 water + 0.1 NaCl", density=1.07)
    for twin in (pickle.loads(pickle.dumps(brine)), copy.copy(brine), copy.deepcopy(brine)):
        assert twin == brine and hash(twin) == hash(brine) and twin is not brine
        assert twin.mu(662) == brine.mu(662) and twin.name == brine.name
    assert att.Material("water") == att.Material("WATER")
    assert att.Material("H2O") != att.Material("H2O", density=1.0)
    assert att.Material("H2O") != att.Material("water")  # NIST's fractions, another name
    assert att.Material("Pb") != "Pb"
    assert len({att.Material("water"), att.Material("water"), att.Material("Pb")}) == 2


def test_transmission_broadcasts_energies_against_thicknesses():
    lead = att.Material("Pb")
    thicknesses = np.array([0.0, 0.1, 1.0, 2.0])
    one_energy = lead.transmission(662, thicknesses)
    assert one_energy.shape == (4,) and one_energy[0] == 1.0
    assert np.allclose(one_energy, np.exp(-lead.mu(662) * thicknesses), rtol=1e-15, atol=0)
    energies = np.array([100.0, 662.0, 1250.0])
    grid = lead.transmission(energies[:, None], thicknesses)
    assert grid.shape == (3, 4)
    assert np.array_equal(grid[1], one_energy)
    assert np.array_equal(lead.transmission(energies, 1.0), lead.transmission(energies, np.ones(3)))
    with pytest.raises(ValueError):
        lead.transmission(energies, np.ones(4))  # shapes that do not broadcast


def test_names_users_type_and_the_traps_of_case():
    import warnings
    assert att.Material("NaI").density == 3.667 and att.Material("nai").name == "sodium-iodide"
    assert att.Material("NaI(Tl)").name == "sodium-iodide-0-2-wt-thalium-doped"
    assert att.Material("air").name == "air-dry" and att.Material("Air (dry)").name == "air-dry"
    with pytest.warns(UserWarning, match="Lead is written Pb"):
        lead_boride = att.Material("PB")
    assert lead_boride.density is None and set(lead_boride.mass_fractions) == {"B", "P"}
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        att.Material("Pb")  # no warning
    with pytest.raises(ValueError, match="a group without a count is one Tb atom"):
        att.Material("Gd2O2S(Tb)")


def test_stacks_and_the_thickness_for_a_transmission():
    lead, concrete = att.Material("Pb"), att.Material("concrete")
    stack = att.Stack([(lead, 0.2), ("concrete", 10)])
    energies = np.array([100.0, 662.0, 1250.0])
    assert np.allclose(stack.transmission(energies),
                       lead.transmission(energies, 0.2) * concrete.transmission(energies, 10), rtol=1e-13, atol=0)
    assert np.allclose(stack.mu_x(energies), 0.2 * lead.mu(energies) + 10 * concrete.mu(energies), rtol=1e-14, atol=0)
    assert stack.layer_transmission(662, 2) == concrete.transmission(662, 10)
    assert np.array_equal(att.Stack([(lead, 0.2)]).transmission(energies), lead.transmission(energies, 0.2))
    # The thickness for T gives T back, for one material and behind other layers.
    x = lead.thickness_for(energies, 1e-3)
    assert np.allclose(lead.transmission(energies, x), 1e-3, rtol=1e-12)
    y = att.Stack([(lead, 0.2), (concrete, None)]).thickness_for(662, 1e-3)
    assert abs(att.Stack([(lead, 0.2), (concrete, y)]).transmission(662) - 1e-3) < 1e-14
    assert lead.thickness_for(662, [0.5, 0.1]).shape == (2,)
    with pytest.raises(ValueError, match="the layers before the last let less than 0.5"):
        att.Stack([(lead, 100), (concrete, None)]).thickness_for(662, 0.5)
    with pytest.raises(ValueError, match="bad transmission 1.5"):
        lead.thickness_for(662, 1.5)
    with pytest.raises(ValueError, match="no density known for \"SiO2\""):
        att.Stack([("SiO2", 1)])
    assert att.Stack([(att.Material("SiO2", density=2.2), 1)]).transmission(100) > 0
    # Dose per fluence: E mu_en/rho, pGy cm2; the energy absorbed and the attenuated fraction.
    air = att.Material("air")
    assert abs(air.kerma_per_fluence(662) - 3.11) < 0.01
    assert air.kerma_per_fluence(662, interp="loglog") == pytest.approx(662 * air.muen_rho(662, interp="loglog") * 0.1602176634)
    assert lead.attenuated(662, 1.0) == pytest.approx(1 - lead.transmission(662, 1.0), rel=1e-14)
    assert lead.energy_absorbed(662, 1.0) == pytest.approx(lead.attenuated(662, 1.0) * lead.muen(662) / lead.mu(662))


def test_spectra():
    energies = np.arange(5.0, 80.0)
    tube = att.Spectrum(energies, 74 * (80 - energies) / energies)
    assert len(tube.energies) == 75 and tube.mean_energy() == pytest.approx(np.average(energies, weights=tube.weights))
    aluminium = att.Material("Al")
    beam = tube.transmitted(aluminium, 0.25)
    assert isinstance(beam, att.Spectrum) and list(beam.energies) == list(energies)
    assert tube.transmitted("Al", "2.5mm").weights == pytest.approx(beam.weights, rel=1e-15)
    hvl1, hvl2 = beam.hvl("Al"), beam.hvl(aluminium, which=2)
    assert 0.2 < hvl1 < hvl2 < 0.4
    assert beam.transmission(aluminium, hvl1, by="air_kerma") == pytest.approx(0.5, rel=1e-8)
    # One line: the half-value layer is ln 2 / mu; every measure of transmission is the line's.
    line = att.Spectrum([60.0], [1.0])
    assert line.hvl("Cu") == pytest.approx(np.log(2) / att.Material("Cu").mu(60), rel=1e-9)
    stack = att.Stack([("Al", 0.25), ("Cu", 0.01)])
    for by in ("fluence", "energy", "air_kerma"):
        assert line.transmission(stack, by=by) == pytest.approx(stack.transmission(60), rel=1e-14)
    with pytest.raises(ValueError, match="every weight is zero"):
        att.Spectrum([30, 40], [0, 0])
    with pytest.raises(ValueError, match="as many weights as energies"):
        att.Spectrum([30, 40], [1])
    with pytest.raises(ValueError, match="unknown measure"):
        line.transmission(stack, by="dose")
    with pytest.raises(ValueError, match="needs a thickness"):
        line.transmitted(aluminium)
    assert beam.homogeneity_coefficient("Al") == pytest.approx(hvl1 / hvl2, rel=1e-12)


def test_broad_beam_buildup_and_point_sources(tmp_path):
    lead, water = att.Material("Pb"), att.Material("water")
    energies = [30.0, 100.0, 662.0, 1250.0, 10000.0]
    # The same values as attcalc's, for a material and for a stack, both responses.
    for response in ("exposure", "absorption"):
        rows = attcalc("-p", "17", "-b", response, "-x", "0.05", "-o", "buildup,transmission_broad", "Pb",
                       *map(repr, energies))
        assert [r[0] for r in rows] == ["%.17g" % v for v in lead.buildup(energies, 0.05, response=response)]
        assert [r[1] for r in rows] == ["%.17g" % v for v in lead.transmission_broad(energies, 0.05, response=response)]
    stack = att.Stack([(lead, 0.05), (water, 20.0)])
    rows = attcalc("-p", "17", "-L", "0.5mm Pb", "-L", "20cm water", "-o", "buildup", *map(repr, energies))
    assert [r[0] for r in rows] == ["%.17g" % v for v in stack.buildup(energies)]
    assert lead.buildup(662, 0.0) == 1.0
    # Water at 1 MeV and 10 mean free paths: some 26 times the narrow beam.
    x = 10 / water.mu_rho_no_coherent(1000)
    assert 25 < water.buildup(1000, x) < 28
    # The broad-beam thickness gives its transmission back and exceeds the narrow beam's.
    t = water.thickness_for(1000, 1e-3, broad=True)
    assert water.transmission_broad(1000, t) == pytest.approx(1e-3, rel=1e-9)
    assert t > water.thickness_for(1000, 1e-3)
    with pytest.warns(UserWarning, match="deeper than the buildup factors' data"):
        assert lead.buildup(662, 100.0) == lead.buildup(662, 40 / lead.mu_rho_no_coherent(662) / lead.density)
    with pytest.raises(ValueError, match="no buildup factor at 20 keV"):
        lead.buildup(20, 0.1)
    with pytest.raises(ValueError, match="unknown buildup response"):
        lead.buildup(662, 1.0, response="dose")
    with pytest.warns(UserWarning, match="beyond 40 mean free paths"):
        assert water.buildup(662, 500.0, extrapolate=True) > 1
    # A point source: bare, by hand; behind lead, as attcalc gives it.
    cs = att.PointSource([(661.657, 0.851)], activity="1GBq")
    by_hand = 8.51e8 * 661.657 * att.Material("air").muen_rho(661.657) / (4 * np.pi * 1e4) * 1.602176634e-13 * 3.6e9
    assert cs.air_kerma_rate(100) == pytest.approx(by_hand, rel=1e-12)
    path = tmp_path / "co60.txt"
    path.write_text("# Co-60\n1173.228 0.9985\n1332.492 0.999826\n")
    co = att.PointSource.from_file(str(path), activity=1e9)
    shield = att.Stack([(lead, 5.0)])
    summary = {line.split()[1]: line.split()[2] for line in subprocess.run(
        [ATTCALC, "-p", "17", "--source", str(path), "--activity", "1GBq", "--distance", "1m", "-L", "5cm Pb"],
        capture_output=True, text=True, check=True).stdout.splitlines() if line.startswith("# air_kerma")}
    assert summary["air_kerma_rate_broad"] == "%.17g" % co.air_kerma_rate(100, shield)
    assert summary["air_kerma_rate_narrow"] == "%.17g" % co.air_kerma_rate(100, shield, buildup=False)
    assert co.air_kerma_rate(100, shield, per_line=True).shape == (2,)
    # Lines outside the buildup data count at its nearest point: a total is always given, and the
    # rules of layers, where they part, are both said.
    assert att.PointSource([(10, 1)]).air_kerma_rate("1m", shield) == 0
    with pytest.warns(UserWarning, match="it carries 82% of the broad-beam rate"):
        att.PointSource([(13.9, 0.13), (59.5409, 0.3592)], activity="1GBq").air_kerma_rate(
            "1m", att.Stack([("Al", "10um")]))
    layered = att.Stack([("concrete", "20cm"), ("Pb", "0.1mm")])
    # By default the larger of Broder's and the back's media's (here concrete's, the lead being thin).
    assert co.air_kerma_rate(100, layered) == pytest.approx(83.5425, rel=1e-6)
    with pytest.warns(UserWarning, match="83.5116 uGy/h by Broder's rule, 40.7806 uGy/h by the last layer's"):
        assert co.air_kerma_rate(100, layered, rule="broder") == pytest.approx(83.5116, rel=1e-6)
    with pytest.warns(UserWarning, match="uncertain"):
        assert co.air_kerma_rate(100, layered, rule="last") == pytest.approx(40.7806, rel=1e-6)
    assert stack.depth_mfp(662) == pytest.approx(
        0.05 * lead.density * lead.mu_rho_no_coherent(662) + 20 * water.mu_rho_no_coherent(662), rel=1e-12)
    with pytest.raises(ValueError, match="bad activity"):
        att.PointSource([(662, 1)], activity="1 gigabecquerel")
    assert att.PointSource([(662, 1)], activity="1 GBq").lines == att.PointSource([(662, 1e9)]).lines


def test_nuclides_dose_and_the_thickness_for_a_limit():
    co = att.Nuclide("60Co")
    assert co.key == "Co-60" and co.half_life == pytest.approx(5.2711 * 365.25 * 86400, rel=1e-3)
    assert co.lines[-3][:3] == (1332.492, 0.999826, "g")
    assert 0.305 < co.air_kerma_rate_constant(cutoff="20keV") < 0.309
    assert [n.key for n in att.nuclides("Tc-99")] == ["Tc-99", "Tc-99m"]
    source = att.PointSource.nuclide("Co-60", "1GBq", cutoff=20)
    # The same numbers as attcalc's, and a thickness whose rate is the limit.
    summary = {line.split()[1]: line.split()[2] for line in subprocess.run(
        [ATTCALC, "-p", "17", "--nuclide", "Co-60 1GBq", "--cutoff", "20keV", "--distance", "1m", "-L", "Pb",
         "--target", "2.5uSv/h"], capture_output=True, text=True, check=True).stdout.splitlines()
        if line.startswith("# ")}
    t = source.thickness_for("2.5uSv/h", "1m", "Pb")
    assert summary["thickness_broad"] == "%.17g" % t
    assert source.air_kerma_rate(100, att.Stack([("Pb", t)]), dose="hstar10") == pytest.approx(2.5, rel=1e-6)
    assert source.thickness_for("2.5uSv/h", 100, "Pb", broad=False) < t
    decayed = att.PointSource.nuclide("Co-60", "1GBq", decay="5.2711y", cutoff=20)
    assert decayed.air_kerma_rate(100) == pytest.approx(source.air_kerma_rate(100) / 2, rel=1e-3)
    with pytest.raises(ValueError, match="needs its activity"):
        att.PointSource.nuclide("Co-60")
    with pytest.raises(ValueError, match='unknown nuclide "Co-61x"'):
        att.Nuclide("Co-61x")


@pytest.mark.parametrize("call, message", [
    (lambda: att.PointSource.nuclide("Co-60", "1GBq", decay=-1e9), "bad decay time -1e[+]09 s"),
    (lambda: att.PointSource.nuclide("Co-60", "1GBq", decay=float("nan")), "bad decay time nan s"),
    (lambda: att.PointSource.nuclide("Co-60", -1e9), "bad activity -1e[+]09 Bq of Co-60: an activity is a positive"),
    (lambda: att.PointSource.nuclide("Co-60", float("nan")), "bad activity nan Bq of Co-60"),
    (lambda: att.PointSource.nuclide("Co-60", 1e-320), "too small to compute with"),
    (lambda: att.PointSource.nuclide("Co-60", "1GBq", cutoff=-5), "bad cutoff -5 keV"),
    (lambda: att.PointSource.nuclide("Co-60", "1GBq", cutoff=2600), "every photon line of the nuclides lies below"),
    (lambda: att.PointSource.nuclide("Sr-90", "1GBq", chain="parent"), "Sr-90 emits no photon line"),
    (lambda: att.PointSource.nuclide("Co-60", "1GBq", chain="secular"), "unknown chain"),
])
def test_nuclide_sources_refuse_what_attcalc_refuses(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_point_sources_under_hostile_input(tmp_path):
    # The thickness past which every thicker shield meets the target: buildup in water first
    # raises the rate of a 60 keV line above the bare one.
    source = att.PointSource([(60, 1e9)])
    assert source.air_kerma_rate(100) < 10 < source.air_kerma_rate(100, att.Stack([("water", 4)]))
    t = source.thickness_for(10, 100, "water")
    assert t > 4 and source.air_kerma_rate(100, att.Stack([("water", t)])) == pytest.approx(10, rel=1e-6)
    # A header in per cent is read as such; per second with an activity is refused.
    percent = tmp_path / "co60.txt"
    percent.write_text("Energy(keV) Intensity(%)\n1173.228 99.85\n1332.492 99.9826\n")
    assert att.PointSource.from_file(str(percent), activity="1GBq").air_kerma_rate(100) == pytest.approx(305.885, rel=1e-5)
    rate = tmp_path / "rate.txt"
    rate.write_text("E(keV) photons/s\n662 1e9\n")
    with pytest.raises(ValueError, match="photons per second by its header"):
        att.PointSource.from_file(str(rate), activity="1GBq")
    # A word of ten million letters names no nuclide, at once.
    assert att.nuclides("x" * 10_000_000) == []


def test_decay_chains_as_attcalc_counts_them():
    # Th-228 with its descendants in equilibrium: the lines labelled by nuclide, the rate attcalc gives.
    chain = att.PointSource.nuclide("Th-228", "1GBq")
    assert {"Th-228", "Tl-208", "Bi-212", "Pb-212"} <= set(chain.labels)
    alone = att.PointSource.nuclide("Th-228", "1GBq", chain="parent")
    assert set(alone.labels) == {"Th-228"}
    summary = {line.split()[1]: line.split()[2] for line in subprocess.run(
        [ATTCALC, "-p", "17", "--nuclide", "Th-228 1GBq", "--distance", "1m", "--dose", "hstar10"],
        capture_output=True, text=True, check=True).stdout.splitlines() if line.startswith("# ")}
    assert summary["hstar10_rate_unshielded"] == "%.17g" % chain.air_kerma_rate(100, dose="hstar10")
    assert chain.air_kerma_rate(100) > 100 * alone.air_kerma_rate(100)
    # Grown in from the pure parent for ten years: the equilibrium.
    aged = att.PointSource.nuclide("Th-228", "1GBq", decay="10y", chain="ingrowth")
    decayed = att.PointSource.nuclide("Th-228", "1GBq", decay="10y")
    assert aged.air_kerma_rate(100) == pytest.approx(decayed.air_kerma_rate(100), rel=1e-6)
    with pytest.warns(UserWarning, match="Tc-99m is counted in the chain of Mo-99"):
        att.PointSource.nuclide([("Mo-99", "1GBq"), ("Tc-99m", "1GBq")])


def test_one_constant_and_one_check_of_the_cutoff():
    # The constant a source counts: from 20 keV by default, with the chain; the file's own on request.
    cs = att.Nuclide("Cs-137")
    assert cs.air_kerma_rate_constant() == pytest.approx(0.0770, abs=4e-4)
    assert cs.air_kerma_rate_constant() == pytest.approx(att.PointSource.nuclide("Cs-137", "1MBq").air_kerma_rate(100),
                                                         rel=1e-12)
    th = att.Nuclide("Th-228")
    assert th.air_kerma_rate_constant() == pytest.approx(0.1635, abs=5e-4)
    assert th.air_kerma_rate_constant(chain="parent") == pytest.approx(0.000225, abs=1e-6)
    for bad in (float("nan"), float("inf"), -5):
        with pytest.raises(ValueError, match="bad cutoff"):
            cs.air_kerma_rate_constant(cutoff=bad)
    with pytest.warns(UserWarning, match="bremsstrahlung"):
        att.PointSource.nuclide("Sr-90", "1GBq")


@pytest.mark.parametrize("call", [
    lambda: att.Material("water").mu_rho(True),
    lambda: att.Material("water").mu_rho(np.bool_(True)),
    lambda: att.PointSource.nuclide("Co-60", True),
    lambda: att.Nuclide("Co-60").air_kerma_rate_constant(cutoff=False),
    lambda: att.transport([("water", 10)], 662, histories=True),
    lambda: att.transport_buildup("water", True, [1], histories=10),
])
def test_truth_values_are_no_numbers(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("call, message", [
    (lambda: att.transport([("water", 10)], 662, histories=10**11), "bad histories"),
    (lambda: att.transport([("water", 10)], 662, histories=10, spectrum_bins=10**9), "bad spectrum_bins"),
    (lambda: att.transport([("water", 10)], 662, histories=10, threads=-1), "bad threads"),
    (lambda: att.transport_buildup("water", 662, [1], histories=2.5), "bad histories"),
])
def test_transport_is_bounded_as_attcalc_s(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_transport_gives_no_number_where_too_few_histories_score():
    with pytest.warns(UserWarning, match="none of 10 histories reached the tally"):
        r = att.transport([("Pb", 10)], 300, histories=10)
    assert np.isnan(r["buildup"][0][0]) and np.isnan(r["rel_err"][0][0]) and r["scoring"] == [[0]]


def test_shapes_take_attcalc_s_texts_and_rates_fit_every_dose():
    source = att.PointSource.nuclide("Cs-137", "1GBq")
    by_text = att.ShapedSource(source, "cylinder radius=28.6cm height=88cm", fill="concrete@1.5", clad="1.5mm Fe")
    by_value = att.ShapedSource(source, "cylinder radius=28.6cm height=88cm", fill=att.Material("concrete", density=1.5),
                                clad=("Fe", 0.15))
    assert by_text.dose_rate(100) == by_value.dose_rate(100)
    with pytest.raises(ValueError, match="a clad has its thickness"):
        att.ShapedSource(source, "sphere radius=5cm", clad="Fe")
    assert source.dose_rate(100, dose="hstar10") == source.air_kerma_rate(100, dose="hstar10")
    assert source.dose_rate_at((100, 0, 0)) == source.air_kerma_rate(100)


def test_one_buildup_medium():
    """buildup_medium takes one medium's B at the layers' whole depth: the last layer's own is the
    last rule of layers, exactly; water's behind lead lets through more than lead's; attcalc's
    --buildup-medium gives the same."""
    co = att.PointSource.nuclide("Co-60", "1GBq")
    shield = att.Stack([("concrete", "20cm"), ("Pb", "10cm")])
    assert co.air_kerma_rate(100, shield, buildup_medium="Pb") == co.air_kerma_rate(100, shield, rule="last")
    lead = att.Stack([("Pb", "10cm")])
    assert co.air_kerma_rate(100, lead, buildup_medium=att.Material("Pb")) == co.air_kerma_rate(100, lead)
    water = co.air_kerma_rate(100, lead, buildup_medium="water")
    assert water > 3 * co.air_kerma_rate(100, lead)
    t = co.thickness_for("2.5uGy/h", 100, "Pb", buildup_medium="water")
    assert co.air_kerma_rate(100, att.Stack([("Pb", t)]), buildup_medium="water") == pytest.approx(2.5, rel=1e-9)
    out = subprocess.run([ATTCALC, "-p", "17", "--nuclide", "Co-60 1GBq", "--distance", "1m", "-L", "10cm Pb",
                          "--buildup-medium", "water"], capture_output=True, text=True, check=True).stdout
    assert "# air_kerma_rate_broad %.17g uGy/h" % water in out
    with pytest.raises(ValueError, match='unknown material "watr"'):
        co.air_kerma_rate(100, lead, buildup_medium="watr")
    with pytest.raises(TypeError, match="buildup_medium is a Material"):
        co.air_kerma_rate(100, lead, buildup_medium=1)


def test_a_source_with_a_shape():
    """A drum of Cs-137 and Co-60 in waste and a steel wall: the rates attcalc --shape prints, a far
    point as a point source, and what a shape refuses."""
    co = att.PointSource.nuclide([("Cs-137", "1GBq"), ("Co-60", "1GBq")])
    drum = att.ShapedSource(co, "cylinder radius=28.6cm height=88cm", fill=att.Material("concrete", density=1.5),
                            clad=("Fe", "1.5mm"))
    assert isinstance(drum, att.Source) and drum.shape == "cylinder radius=28.6 height=88"
    broad = drum.air_kerma_rate("1m")
    assert 0 < drum.last_estimate <= 1e-3
    out = subprocess.run([ATTCALC, "-p", "17", "--nuclide", "Cs-137 1GBq", "--nuclide", "Co-60 1GBq", "--distance", "1m",
                          "--shape", "cylinder radius=28.6cm height=88cm", "--fill", "concrete@1.5", "--clad",
                          "1.5mm Fe"], capture_output=True, text=True, check=True).stdout
    assert "# air_kerma_rate_broad %.17g uGy/h" % broad in out
    empty = att.ShapedSource(co, "sphere radius=5cm")
    assert empty.air_kerma_rate("10m", buildup=False) == pytest.approx(co.air_kerma_rate(1005, buildup=False), rel=1e-4)
    # The lead for a rate, as attcalc finds it; a point within the drum.
    lead = drum.thickness_for("2.5uGy/h", "1m", "Pb", att.Stack([("concrete", "5cm")]))
    out = subprocess.run([ATTCALC, "-p", "17", "--nuclide", "Cs-137 1GBq", "--nuclide", "Co-60 1GBq", "--distance", "1m",
                          "--shape", "cylinder radius=28.6cm height=88cm", "--fill", "concrete@1.5", "--clad",
                          "1.5mm Fe", "-L", "5cm concrete", "-L", "Pb", "--target", "2.5uGy/h"],
                         capture_output=True, text=True, check=True).stdout
    assert "# thickness_broad %.17g cm" % lead in out
    assert drum.air_kerma_rate_at((0, 0, "44cm")) > 10 * broad
    with pytest.raises(ValueError, match='no density known for the fill "H2O"'):
        att.ShapedSource(co, "sphere radius=10cm", fill="H2O")
    with pytest.raises(ValueError, match='unknown shape "cube"'):
        att.ShapedSource(co, "cube x=1m")
    # At a point anywhere: the side at mid-height is the distance's point; a point source at the origin.
    assert drum.air_kerma_rate_at(("128.75cm", 0, 44)) == pytest.approx(broad, rel=1e-12)
    assert co.air_kerma_rate_at((60, 0, 80)) == co.air_kerma_rate(100)
    out = subprocess.run([ATTCALC, "-p", "17", "--nuclide", "Cs-137 1GBq", "--nuclide", "Co-60 1GBq", "--at",
                          "x=0 z=188", "--shape", "cylinder radius=28.6cm height=88cm", "--fill", "concrete@1.5"],
                         capture_output=True, text=True, check=True).stdout
    above = att.ShapedSource(co, "cylinder radius=28.6cm height=88cm", fill=att.Material("concrete", density=1.5))
    assert "# air_kerma_rate_broad %.17g uGy/h" % above.air_kerma_rate_at((0, 0, 188)) in out
    with pytest.raises(ValueError, match="a point is"):
        co.air_kerma_rate_at((1, 2))



def test_barrier_is_attcalc_s():
    """A barrier of an X-ray room: the numbers and the summary of attcalc --barrier, and its refusals."""
    b = att.Barrier("primary", "chest room", distance="3m", goal="0.02mGy/week", patients=300,
                    preshielding="receptor", materials=["lead", "concrete"])
    assert b.workload == "Chest Room" and b.kerma_unshielded == pytest.approx(40)
    assert b.transmission == pytest.approx(5e-4)
    assert b.total["lead"] - b.thickness["lead"] == pytest.approx(0.85)
    out = subprocess.run([ATTCALC, "-p", "17", "--barrier", "primary", "--workload", "chest room", "--distance", "3m",
                          "--goal", "0.02mGy/week", "--patients", "300", "--preshielding", "receptor", "--material",
                          "lead,concrete"], capture_output=True, text=True, check=True).stdout
    assert out == b.summary(17)
    # The same barrier in numbers: metres, mGy/week, a fraction.
    same = att.Barrier("primary", "Chest Room", distance=3, goal=0.1, patients=300, occupancy="1/5",
                       preshielding="receptor")
    assert same.thickness["lead"] == pytest.approx(att.Barrier(
        "primary", "Chest Room", distance="300cm", goal="500uGy/week", patients=300, preshielding="0.85mm").thickness["lead"])
    with pytest.raises(ValueError, match='did you mean "Rad Room \\(chest bucky\\)"'):
        att.Barrier("primary", "rad rom chest bucky", distance=2.5, goal=0.1, patients=125)
    with pytest.raises(ValueError, match="preshielding is of a primary barrier"):
        att.Barrier("secondary", "Chest Room", distance=2.5, goal=0.1, patients=125, preshielding="receptor")
    with pytest.raises(ValueError, match="bad occupancy"):
        att.Barrier("primary", "Chest Room", distance=2.5, goal=0.1, patients=125, occupancy="3/2")


def test_a_room_is_attcalc_s():
    """A room file: the table of attcalc --room, and a line it refuses, named."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "xray-room-radiography.txt")
    with open(path) as f:
        room = att.Room(f.read())
    out = subprocess.run([ATTCALC, "-p", "17", "--room", path], capture_output=True, text=True, check=True).stdout
    assert out == room.table(17)
    floor = [b for b in room.barriers if b["name"] == "floor"][0]
    assert floor["sources"] == 2 and floor["thickness"]["concrete"] > 0
    with pytest.raises(ValueError, match="the room:2: \"--patient\" is none of the options of a barrier"):
        att.Room("# a wall\nwall: --barrier primary --patient 5")


def test_transport_is_attcalc_s():
    """The transported buildup factor: attcalc's to the last digit for the same seed, the same on
    any number of threads, and the core's refusals as ValueError."""
    out = attcalc("-p", "17", "-L", "10cm water", "-L", "2cm Pb", "-b", "exposure", "--transport", "4000",
                  "--seed", "9", "-o", "buildup_transport,buildup_transport_rel_err", "1000")
    b, err = (float(x) for x in out[-1])
    layers = [("water", 10), (att.Material("Pb"), "2cm")]
    for threads in (1, 3):
        r = att.transport(layers, 1000, histories=4000, seed=9, threads=threads)
        assert r["buildup"][0][0] == b and r["rel_err"][0][0] == err and r["threads"] == threads
    r = att.transport_buildup("water", 1000, [1, 5], histories=4000)
    assert r["depth"] == pytest.approx([1, 5]) and 1.8 < r["buildup"][0][0] < 2.4
    with pytest.raises(ValueError, match="unknown transport geometry"):
        att.transport(layers, 1000, geometry="cube")
    with pytest.raises(ValueError, match="not above the cutoff"):
        att.transport(layers, [(3, 1)])
