// The core compiled to WebAssembly against the native attcalc: the same requests, as the page
// makes them and as attcalc's arguments, must give the same table (every number within 1e-14
// relative, more for numbers far from 1, both printed with 17 digits: the two libms may differ in
// the last bit) and the same message. Usage: node crosscheck.js attenuation_core.js attcalc
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const [corePath, attcalc, casesPath] = process.argv.slice(2);
const core = require(corePath)();

const R = require('../request.js');
const BASE = Object.assign({}, R.BLANK, { precision: 17 });

// attcalc's arguments for a request, as the page writes them.
function toArgs(r) {
  return R.command(r, true).slice(1);
}

// The core's own words in a message: without the program's name, its hints and the option named.
function corePart(message) {
  return message.replace(/^attcalc: /, '').replace(/^(-L|ENERGY|MATERIAL|--[a-z-]+): /, '').replace(/^-L: /, '').replace(/\n$/, '')
    .replace(/ \(see attcalc --help\)$/, '').replace(/ \(option [^)]*\)$/, '')
    .replace(/; (--extrapolate goes beyond|give it with -d RHO|give it with -x T)$/, '')
    .replace(/; (Extrapolate goes beyond|give it as the density|give it as the thickness)$/, '');
}

const MATERIALS = [
  { material: 'water' }, { material: 'Pb' }, { material: 'lead' }, { material: 'H2O', density: '1' },
  { material: 'Ca5(PO4)3OH', density: '3.16' }, { material: 'H:2 O:1', density: '1g/cm3' },
  { material: '0.9 water + 0.1 NaCl', density: '1.07' }, { material: '70% concrete-ordinary + 30% Fe' },
  { material: 'NaI(Tl)' }, { material: 'CuSO4·5H2O', density: '2286kg/m3' }, { material: 'BGO' },
  { material: 'Fe0.7Cr0.18Ni0.1', density: '7.9' }, { material: 'air' }, { material: 'U' },
];
const LOW = '1, 1.5, 7.112, 10 33.1694 60 88.0045 100 662 1250 5000 20000 1.25MeV 8048eV 0.02MeV';
const HIGH = '20.5MeV 100MeV 1GeV 50GeV 100GeV';

const cases = [];
for (const m of MATERIALS) {
  for (const interp of ['partials', 'loglog', 'linear'])
    cases.push(Object.assign({}, m, { interp, energies: interp === 'partials' ? LOW + ' ' + HIGH : LOW }));
  cases.push(Object.assign({}, m, { thickness: '2mm', energies: LOW, unit: 'MeV' }));
  cases.push(Object.assign({}, m, { energies: '0.5 200GeV', extrapolate: true, interp: 'loglog' }));
}
cases.push(
  { material: 'Pb', grid: '1:20000:300', edges: true },
  { material: 'Pb', grid: '100GeV:1:50', edges: true, unit: 'eV' },
  { material: 'water', grid: '10:1000:7', columns: 'energy,coherent,incoherent,photoelectric,pair_nuclear,pair_electron,mu_rho_no_coherent,kerma_per_fluence' },
  { material: 'Pb', energies: '662 1250', columns: 'energy,hvl,tvl,mfp,mu,muen' },
  { material: 'NaI', energies: '662', thickness: '1cm', columns: 'energy,attenuated,energy_absorbed,transmission' },
  { layers: '2mm Pb\n10cm concrete', energies: '662 1.25MeV' }, { layers: '2mm Pb', energies: '662' },
  { layers: '2mm Pb\nconcrete', energies: '662 1250', transmission: '0.001' },
  { layers: '1cm Pb\n20cm water', grid: '10:20000:40', buildup: 'exposure' },
  { layers: '1cm Pb\n20cm water', grid: '10:20000:40', buildup: 'exposure', layersRule: 'last' },
  { layers: '20cm concrete\n0.1mm Pb', energies: '662 1250', buildup: 'exposure', columns: 'energy,depth_mfp,mu_x,buildup' },
  { layers: '1cm Pb', energies: '662', buildup: 'exposure', layersRule: 'first' },
  { material: 'water', thickness: '10cm', energies: '30 100 662 1000 6000', buildup: 'absorption' },
  { material: 'water', energies: '100 1000', buildup: 'exposure', transmission: '0.001' },
  { material: 'concrete-barite', thickness: '20cm', energies: '662 1250', buildup: 'exposure' },
  { material: 'Pb', thickness: '1m', energies: '662', buildup: 'exposure', extrapolate: true },
  // mistakes
  { material: 'watr', energies: '662' }, { material: 'H2Xx', energies: '662' },
  { material: 'Gd2O2S(Tb)', energies: '662' }, { material: 'soil', energies: '662' },
  { material: 'water', energies: '0.5' }, { material: 'water', energies: '200GeV' },
  { material: 'water', energies: '662 x' }, { material: 'water', energies: '1e999' },
  { material: 'water', energies: '30MeV', columns: 'energy,muen_rho' },
  { material: 'water', energies: '30MeV', interp: 'loglog' },
  { material: 'water', density: '-1', energies: '662' }, { material: 'water', density: '1 g', energies: '662' },
  { material: 'water', thickness: 'abc', energies: '662' }, { material: 'H2O', energies: '662', columns: 'energy,mu' },
  { material: 'Pb', energies: '662', columns: 'energy,transmission' },
  { material: 'Pb', energies: '662', columns: 'energy,mass' },
  { material: 'water', energies: '100', columns: 'energy,coherent', interp: 'loglog' },
  { layers: '1cm SiO2', energies: '662' }, { layers: '1m Pb\nwater', energies: '662', transmission: '0.5' },
  { material: 'water', grid: '1:10' }, { material: 'water', grid: '1:10:0' }, { material: 'water', grid: '0.5:10:3' },
  { material: 'Pb', thickness: '1cm', energies: '20', columns: 'energy,buildup' },
  { material: 'Pb', thickness: '50cm', energies: '662', columns: 'buildup' },
  { material: 'water', energies: '100', columns: 'energy,buildup', thickness: '1cm', interp: 'loglog' },
  { material: 'd\u00e9j\u00e0 vu', energies: '662' }, { material: 'x'.repeat(300), energies: '662' },
  { material: 'water', energies: '662', unit: 'kev' }, { material: 'water', energies: '662', interp: 'bogus' },
  { material: 'NaI[Tl]', energies: '662' }, { material: 'LaBr3:Ce', energies: '662' },
  { layers: '1 cm Pb', energies: '662' }, { layers: '-1cm Pb', energies: '662' },
  { material: 'water\u00a0', energies: '662' },
  { material: 'Pb', energies: '662', transmission: '1e-320', columns: 'energy,thickness' },
);

let compared = 0, numbers = 0, worst = 0, failures = 0;

// Whether two numbers printed with 17 digits are alike: within 1e-14 relative, times |ln v| for
// the numbers far from 1 (a rate e^-x behind x = 480 mean free paths carries the last bit of x,
// 1e-16 x, as 5e-14 of itself). Notes their relative difference in `worst`.
function alike(u, v) {
  const m = Math.max(Math.abs(u), Math.abs(v));
  const d = Math.abs(u - v) / m;
  worst = Math.max(worst, d || 0);
  return d <= 1e-14 * Math.max(1, Math.abs(Math.log(m)));
}

// Two CSV texts alike: the same fields, numbers alike (the two libms may differ in the last bit,
// and a thickness solved from them with it). Says the first difference.
function sameCsv(label, a, b) {
  const x = a.split(/[\n,]/), y = b.split(/[\n,]/);
  if (x.length !== y.length) {
    console.log(`FAIL ${label}: the outputs differ in shape\n${a}---\n${b}`);
    return false;
  }
  for (let k = 0; k < x.length; ++k) {
    if (x[k] === y[k]) continue;
    if (!alike(Number(x[k]), Number(y[k]))) {
      console.log(`FAIL ${label}: field ${k}: ${x[k]} against ${y[k]}`);
      return false;
    }
  }
  return true;
}
for (const c of cases) {
  const r = Object.assign({}, BASE, c);
  const args = toArgs(r);
  const native = spawnSync(attcalc, args, { encoding: 'utf8' });
  const web = JSON.parse(core.compute(r));
  const label = 'attcalc ' + args.map((a) => JSON.stringify(a)).join(' ');
  ++compared;
  if (native.status === 0) {
    if (!web.ok) {
      console.log(`FAIL ${label}: native gives a table, the page says ${web.message}`);
      ++failures;
      continue;
    }
    const a = native.stdout.split('\n'), b = web.csv.split('\n');
    if (a.length !== b.length || a[0] !== b[0]) {
      console.log(`FAIL ${label}: the tables differ in shape\n${native.stdout}\n---\n${web.csv}`);
      ++failures;
      continue;
    }
    for (let i = 1; i < a.length; ++i) {
      const x = a[i].split(','), y = b[i].split(',');
      for (let k = 0; k < x.length; ++k) {
        if (x[k] === y[k]) { if (x[k] !== '') ++numbers; continue; }
        ++numbers;
        if (!alike(Number(x[k]), Number(y[k]))) {
          console.log(`FAIL ${label}: row ${i} field ${k}: ${x[k]} against ${y[k]}`);
          ++failures;
        }
      }
    }
  } else {
    const expected = corePart(native.stderr);
    if (web.ok) {
      console.log(`FAIL ${label}: native fails (${expected}), the page gives a table`);
      ++failures;
    } else if (corePart(web.message) !== expected) {
      console.log(`FAIL ${label}:\n  attcalc: ${expected}\n  page:    ${corePart(web.message)}`);
      ++failures;
    }
  }
}
// Work beyond what a page can do is refused with a message, never a frozen tab or an exception.
{
  const layers = Array.from({ length: 1000 }, () => '1mm Al').join('\n');
  const big = JSON.parse(core.compute(Object.assign({}, BASE, { layers, grid: '1:1000:30000' })));
  ++compared;
  if (big.ok || big.field !== 'layers' || !big.message.startsWith('a table of at most 2000000 cells here')) {
    console.log(`FAIL 1000 layers on 30000 energies: ${JSON.stringify(big).slice(0, 200)}`);
    ++failures;
  }
}

// Point sources, as the page asks them and as the command it shows.
const SOURCES = [
  { nuclides: 'Co-60 1GBq', distance: '1m', layers: 'Pb', target: '2.5uSv/h' },
  { nuclides: 'Co-60 1GBq\nCs-137 2GBq', distance: '2m', layers: '20cm concrete\nPb', target: '10uGy/h' },
  { nuclides: 'Cs-137', activity: '1Ci', distance: '3ft', layers: '2in concrete', dose: 'effective-AP', air: true },
  { nuclides: 'Ir-192 100GBq', decay: '30d', cutoff: '20keV', distance: '1m', layers: '1cm Fe\nPb', unit: 'MeV' },
  { nuclides: 'Am-241 1GBq', distance: '50cm', layers: 'Pb', dose: 'hstar10', layersRule: 'last' },
  { nuclides: 'Co-60 1GBq', distance: '1m', layers: 'Pb', target: '1mR/h', extrapolate: true },
  { nuclides: 'Co-60', distance: '1m' }, { nuclides: 'Co-60 1GBq', distance: '-1m' },
  { nuclides: 'Co-60 1GBq', distance: '1m', layers: '5cm Pb', target: '1uSv/h' },
  { nuclides: 'Co-60 1GBq', distance: '1m', target: '1uSv/h', layers: 'Pb', dose: 'bogus' },
  // where a plot cannot reach a thousandth of the rate, or the target is met bare: the answer all the same
  { nuclides: 'Co-60 1GBq', distance: '60cm', layers: 'concrete' },
  { nuclides: 'Co-60 1GBq', distance: '60cm', layers: 'concrete', target: '1000uGy/h' },
  { nuclides: 'Co-60 1GBq', cutoff: '0.5', unit: 'MeV', distance: '1m', layers: 'water', target: '6uGy/h' },
  { nuclides: 'Co-60 1GBq', distance: '1m', layers: '1cm Pb\n50% water + 50% Pb@5', target: '10uGy/h' },
  { nuclides: 'Co-60 1GBq', distance: '1m', cutoff: 'nan' }, { nuclides: 'Sr-90 1GBq', distance: '1m' },
  // chains: in equilibrium, grown in, the parent alone, and a daughter given twice
  { nuclides: 'Th-228 1GBq', distance: '1m', cutoff: '2MeV', layers: 'Pb', target: '2.5uSv/h' },
  { nuclides: 'Ba-140 1GBq', distance: '1m', chain: 'ingrowth', decay: '3d', cutoff: '400keV' },
  { nuclides: 'Sr-90 1GBq', distance: '1m', chain: 'parent' },
  { nuclides: 'Mo-99 1GBq\nTc-99m 1GBq', distance: '1m', cutoff: '700keV' },
  { nuclides: 'Co-60 1GBq', distance: '1m', chain: 'secular' },
  // one medium's buildup factor at the whole depth
  { nuclides: 'Co-60 1GBq', distance: '1m', layers: '20cm concrete\n5cm Pb', buildupMedium: 'water' },
  { nuclides: 'Cs-137 1GBq', distance: '1m', layers: 'Pb', buildupMedium: 'water', target: '2.5uSv/h' },
  { nuclides: 'Co-60 1GBq', distance: '1m', layers: '5cm Pb', buildupMedium: 'watr' },
  // sources with a shape
  { nuclides: 'Cs-137 1GBq\nCo-60 1GBq', distance: '1m', shape: 'cylinder radius=28.6cm height=88cm',
    fill: 'concrete@1.5', clad: '1.5mm Fe' },
  { nuclides: 'Cs-137 1GBq', distance: '50cm', shape: 'sphere radius=10cm', fill: 'water', layers: '1cm Pb' },
  { nuclides: 'Cs-137 1GBq', distance: '1m', shape: 'cube x=1m' },
  { nuclides: 'Cs-137 1GBq', distance: '1m', fill: 'water' },
  { nuclides: 'Cs-137 1GBq', distance: '1m', shape: 'sphere radius=10cm', fill: 'H2O' },
  { nuclides: 'Cs-137 1GBq', distance: '1m', shape: 'sphere radius=10cm', layers: 'Pb', target: '1uGy/h' },
];
// Fields a link can set that the core must check itself.
for (const [given, message] of [
  [{ nuclides: 'Co-60 1GBq', distance: '1m', precision: 1000 }, /precision/],
  [{ nuclides: Array(1001).fill('Co-60 1GBq').join('\n'), distance: '1m' }, /at most 1000 nuclides/],
  [{ nuclides: Array(80).fill('Ra-226D 1GBq').join('\n'), distance: '1m' }, /at most 20000 photon lines/],
  [{ nuclides: 'Ra-226 1GBq', cutoff: '0', distance: '1m', shape: 'sphere radius=10cm' },
   /at most 200 photon lines over a shape/],
]) {
  const web = JSON.parse(core.source(Object.assign({}, R.SOURCE_BLANK, given)));
  ++compared;
  if (web.ok || !message.test(web.message)) {
    console.log(`FAIL the page takes ${JSON.stringify(given).slice(0, 80)}: ${web.ok ? 'a table' : web.message}`);
    ++failures;
  }
}
for (const given of SOURCES) {
  const r = Object.assign({}, R.SOURCE_BLANK, { precision: 17 }, given);
  const args = R.sourceCommand(r, true).slice(1);
  const native = spawnSync(attcalc, args, { encoding: 'utf8' });
  const web = JSON.parse(core.source(r));
  const label = 'attcalc ' + args.map((a) => JSON.stringify(a)).join(' ');
  ++compared;
  if (native.status === 0 && web.ok) {
    if (!sameCsv(label, native.stdout, web.csv))
      ++failures;
    continue;
  }
  if (native.status === 0 ? !web.ok
                          : web.ok || corePart(web.message) !== corePart(native.stderr.trim().split('\n').pop())) {
    console.log(`FAIL ${label}:\n${native.stdout}${native.stderr}---\n${web.ok ? web.csv : web.message}`);
    ++failures;
  }
}

// The case file: blocks of "KEY VALUE" lines, values C-style strings joined with the indented
// lines after them (as tests/cases.cpp reads it).
function readCases(path) {
  const unquote = (text) => {
    const strings = [];
    const re = /"((?:[^"\\]|\\.)*)"/g;
    let m;
    while ((m = re.exec(text)) !== null)
      strings.push(m[1].replace(/\\(x[0-9A-Fa-f]{2}|.)/g, (all, e) =>
        e === 'n' ? '\n' : e === 't' ? '\t' : e === 'r' ? '\r' : e[0] === 'x' ? String.fromCharCode(parseInt(e.slice(1), 16)) : e));
    return strings;
  };
  const cases = [];
  let fields = null;
  for (const line of fs.readFileSync(path, 'latin1').split('\n')) {
    if (!line || line[0] === '#') continue;
    if (/^\s/.test(line)) { fields[fields.length - 1][1] += line; continue; }
    const key = line.split(' ', 1)[0];
    if (key === 'args') { fields = []; cases.push(fields); }
    fields.push([key, line.slice(key.length + 1)]);
  }
  // Bytes read as Latin-1 and joined: the texts as UTF-8 again.
  const utf8 = (s) => Buffer.from(s, 'latin1').toString('utf8');
  return cases.map((f) => {
    const c = { args: [], in: '', in_path: '', file: '', out: '', err: '', status: 0 };
    for (const [key, value] of f) {
      if (key === 'status') c.status = Number(value);
      else if (key === 'args') c.args = unquote(value).map(utf8);
      else c[key] = utf8(unquote(value).join(''));
    }
    return c;
  });
}

// A point source asked of the page, its table and summary as one text as attcalc prints them.
function sourceResult(source) {
  const web = JSON.parse(core.source(source));
  if (web.ok) web.text += web.summary;
  return web;
}

let asked = 0, skipped = 0;
for (const c of readCases(casesPath)) {
  if (c.in || c.in_path || c.file) { ++skipped; continue; }
  const opened = R.fromCommand(c.args);
  if (!opened.request && !opened.source) { ++skipped; continue; }
  ++asked;
  const web = opened.source ? sourceResult(opened.source) : JSON.parse(core.compute(opened.request));
  const label = 'case attcalc ' + c.args.map((a) => JSON.stringify(a)).join(' ');
  if (c.status === 0) {
    let printed = web.ok ? (opened.csv ? web.csv : web.text) : '';
    if (web.ok && !opened.header) printed = printed.slice(printed.indexOf('\n') + 1);
    if (!web.ok || printed !== c.out) {
      console.log(`FAIL ${label}: attcalc prints\n${c.out}---\nthe page ${web.ok ? 'prints\n' + printed : 'says ' + web.message}`);
      ++failures;
    }
  } else {
    const lines = c.err.split('\n').filter(Boolean);
    const expected = corePart(lines[lines.length - 1]);
    if (web.ok) {
      console.log(`FAIL ${label}: attcalc refuses (${expected}), the page gives a table`);
      ++failures;
    } else if (corePart(web.message) !== expected) {
      console.log(`FAIL ${label}:\n  attcalc: ${expected}\n  page:    ${corePart(web.message)}`);
      ++failures;
    }
  }
}
console.log(`the case file: ${asked} cases asked of the page, ${skipped} it cannot ask (standard input, files, ` +
            `source files, spectra, listings)`);
console.log(`${compared} cases, ${numbers} numbers; largest relative difference ${worst.toExponential(2)}; ` +
            `${failures} failures`);
process.exit(failures ? 1 : 0);
