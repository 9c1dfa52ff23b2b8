// The page's requests: the fields the core takes, the same request as attcalc's arguments, and a
// request from attcalc's arguments (the page opens an attcalc command given in its fragment). The
// page and its tests in node load this one file, so a test of the page's requests is a test of the
// page's own code.
'use strict';

(function (root) {
  // A request with every field at its default.
  const BLANK = {
    material: '', density: '', thickness: '', layers: '', energies: '', grid: '', edges: false, columns: '',
    interp: 'partials', extrapolate: false, buildup: '', layersRule: 'larger', transmission: '', unit: 'keV',
    precision: 6,
  };

  // A point source's request with every field at its default: nuclides one a line ("Co-60 1GBq"),
  // layers one a line, the last of them without thickness for a target.
  const SOURCE_BLANK = {
    nuclides: '', activity: '', decay: '', cutoff: '', distance: '', layers: '', dose: '', target: '', air: false,
    layersRule: 'larger', chain: '', buildupMedium: '', shape: '', fill: '', clad: '', extrapolate: false,
    unit: 'keV', precision: 6,
  };

  const lines = (text) => text.split('\n').map((l) => l.trim()).filter(Boolean);

  // The same point source as attcalc's arguments.
  function sourceCommand(r, csv) {
    const args = ['attcalc'];
    if (csv) args.push('--csv');
    if (r.precision !== 6) args.push('-p', String(r.precision));
    if (r.extrapolate) args.push('--extrapolate');
    if (r.layersRule !== 'larger') args.push('--layers-rule', r.layersRule);
    if (r.unit !== 'keV') args.push('-u', r.unit);
    for (const n of lines(r.nuclides)) args.push('--nuclide', n);
    for (const [option, field] of [['--activity', 'activity'], ['--decay', 'decay'], ['--cutoff', 'cutoff'],
                                   ['--chain', 'chain'], ['--buildup-medium', 'buildupMedium'], ['--shape', 'shape'],
                                   ['--fill', 'fill'], ['--clad', 'clad']])
      if (r[field].trim()) args.push(option, r[field].trim());
    if (r.air) args.push('--air');
    if (r.dose && r.dose !== 'air_kerma') args.push('--dose', r.dose);
    args.push('--distance', r.distance.trim());
    for (const l of lines(r.layers)) args.push('-L', l);
    if (r.target.trim()) args.push('--target', r.target.trim());
    return args;
  }

  // The same request as attcalc's arguments (with --csv, the page's CSV, when csv is true).
  function command(r, csv) {
    const args = ['attcalc'];
    if (csv) args.push('--csv');
    if (r.precision !== 6) args.push('-p', String(r.precision));
    if (r.interp !== 'partials') args.push('-i', r.interp);
    if (r.extrapolate) args.push('--extrapolate');
    if (r.buildup) args.push('-b', r.buildup);
    if (r.layersRule !== 'larger') args.push('--layers-rule', r.layersRule);
    if (r.transmission.trim()) args.push('-t', r.transmission.trim());
    if (r.unit !== 'keV') args.push('-u', r.unit);
    if (r.columns) args.push('-o', r.columns);
    if (r.grid) {
      args.push('-g', r.grid.trim());
      if (r.edges) args.push('-e');
    }
    if (r.layers.trim()) {
      for (const line of r.layers.split('\n')) if (line.trim()) args.push('-L', line.trim());
    } else {
      if (r.density.trim()) args.push('-d', r.density.trim());
      if (r.thickness.trim()) args.push('-x', r.thickness.trim());
      args.push(r.material.trim());
    }
    if (!r.grid) for (const e of r.energies.split(/[\s,]+/)) if (e) args.push(e);
    return args;
  }

  // attcalc's options that the page has, by the field they fill.
  const VALUES = {
    '-d': 'density', '--density': 'density', '-x': 'thickness', '--thickness': 'thickness',
    '-L': 'layers', '--layer': 'layers', '-t': 'transmission', '--transmission': 'transmission',
    '-b': 'buildup', '--buildup': 'buildup', '--layers-rule': 'layersRule', '-u': 'unit', '--unit': 'unit',
    '-g': 'grid', '--grid': 'grid', '-o': 'columns', '--columns': 'columns', '-i': 'interp',
    '--interp': 'interp', '-p': 'precision', '--precision': 'precision',
    '--nuclide': 'nuclides', '--activity': 'activity', '--decay': 'decay', '--cutoff': 'cutoff',
    '--distance': 'distance', '--dose': 'dose', '--target': 'target', '--chain': 'chain',
    '--buildup-medium': 'buildupMedium', '--shape': 'shape', '--fill': 'fill', '--clad': 'clad',
  };
  const FLAGS = {
    '-e': 'edges', '--edges': 'edges', '--extrapolate': 'extrapolate', '--csv': 'csv', '--no-header': 'noHeader',
    '--air': 'air',
  };
  // The fields of each kind of request (both: layers, the rule, extrapolation, unit, precision).
  const SOURCE_ONLY = ['nuclides', 'activity', 'decay', 'cutoff', 'distance', 'dose', 'target', 'air', 'chain',
                       'buildupMedium', 'shape', 'fill', 'clad'];
  const TABLE_ONLY = ['density', 'thickness', 'transmission', 'buildup', 'grid', 'columns', 'interp', 'edges'];

  // The request of attcalc's arguments (without the program's name), with how its output is
  // written ({ request, csv, header }, or { source, csv, header } for --nuclide), or { reason }
  // where the page cannot ask it: an option it does not have (a file, standard input, a source
  // file, a spectrum, a listing), an option given twice, an energy the page would read otherwise.
  function fromCommand(args) {
    const r = Object.assign({}, BLANK, SOURCE_BLANK);
    const given = new Set();
    let csv = false, header = true;
    const layers = [], operands = [], nuclides = [];
    for (let i = 0; i < args.length; ++i) {
      const a = args[i];
      if (a === '--') { operands.push(...args.slice(i + 1)); break; }
      if (a.includes('\ufffd')) return { reason: 'bytes that are no text' };
      if (!a.startsWith('-') || a === '-') { operands.push(a); continue; }
      let name = a, value = null;
      if (a.startsWith('--')) {
        const eq = a.indexOf('=');
        if (eq > 0) { name = a.slice(0, eq); value = a.slice(eq + 1); }
      } else if (a.length > 2) {
        name = a.slice(0, 2); value = a.slice(2);
        if (FLAGS[name]) return { reason: 'flags run together' };
      }
      const field = VALUES[name] || FLAGS[name];
      if (!field) return { reason: `the page has no ${name}` };
      if (given.has(field) && field !== 'layers' && field !== 'nuclides') return { reason: `${name} given twice` };
      given.add(field);
      if (FLAGS[name]) {
        if (value !== null) return { reason: `${name} takes no value` };
        if (field === 'csv') csv = true;
        else if (field === 'noHeader') header = false;
        else r[field] = true;
        continue;
      }
      if (value === null) {
        if (i + 1 === args.length) return { reason: `${name} without its value` };
        value = args[++i];
      }
      if (field === 'layers') layers.push(value);
      else if (field === 'nuclides') nuclides.push(value);
      else if (field === 'precision') {
        if (!/^[0-9]+$/.test(value)) return { reason: 'a precision that is no whole number' };
        r.precision = Number(value);
      } else r[field] = value;
    }
    if (layers.some((l) => l.includes('\n') || !l.trim())) return { reason: 'a layer the page would read otherwise' };
    r.layers = layers.join('\n');
    const only = (kind) => kind.find((f) => given.has(f));
    if (given.has('nuclides')) {
      if (only(TABLE_ONLY) || operands.length) return { reason: 'a point source with options of a table' };
      if (nuclides.some((n) => n.includes('\n') || !n.trim())) return { reason: 'a nuclide the page would read otherwise' };
      if (!given.has('distance')) return { reason: 'a point source without its distance' };
      if (r.distance.includes(',')) return { reason: 'several distances: the page takes one at a time' };
      const source = {};
      for (const k of Object.keys(SOURCE_BLANK)) source[k] = r[k];
      source.nuclides = nuclides.join('\n');
      return { source, csv, header };
    }
    if (only(SOURCE_ONLY)) return { reason: `the page has no ${only(SOURCE_ONLY)} without --nuclide` };
    for (const k of SOURCE_ONLY) delete r[k];
    if (!layers.length) {
      if (!operands.length) return { reason: 'no material: attcalc would read standard input' };
      r.material = operands.shift();
    }
    if (!operands.length && !r.grid) return { reason: 'no energies: attcalc would read standard input' };
    if (operands.some((e) => /[\s,]/.test(e) || e === '')) return { reason: 'an energy the page would split' };
    r.energies = operands.join(' ');
    return { request: r, csv, header };
  }

  // The words of a command line as a shell splits them: blanks between, single and double quotes
  // around (a backslash escapes in double quotes and outside).
  function splitCommand(text) {
    const words = [];
    let word = null;
    for (let i = 0; i < text.length; ++i) {
      const c = text[i];
      if (/\s/.test(c)) {
        if (word !== null) words.push(word);
        word = null;
      } else if (c === "'") {
        const end = text.indexOf("'", i + 1);
        if (end < 0) return null;
        word = (word || '') + text.slice(i + 1, end);
        i = end;
      } else if (c === '"') {
        let j = i + 1, part = '';
        for (; j < text.length && text[j] !== '"'; ++j) part += text[j] === '\\' && j + 1 < text.length ? text[++j] : text[j];
        if (j === text.length) return null;
        word = (word || '') + part;
        i = j;
      } else {
        word = (word || '') + (c === '\\' && i + 1 < text.length ? text[++i] : c);
      }
    }
    if (word !== null) words.push(word);
    return words;
  }

  const api = { BLANK, SOURCE_BLANK, command, sourceCommand, fromCommand, splitCommand };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.AttenuationRequest = api;
})(this);
