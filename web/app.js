// The page: reads the form, asks the core (compiled to WebAssembly, AttenuationCore) for the
// table, and shows it as a table and a log-log plot. Every number and message is the core's.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const SVG = 'http://www.w3.org/2000/svg';
  const FIELDS = ['material', 'density', 'thickness', 'layers', 'energies', 'grid', 'unit', 'interp', 'buildup',
                  'layers-rule', 'transmission', 'columns', 'precision'];
  const INTERACTIONS = ['photoelectric', 'incoherent', 'coherent', 'pair_nuclear', 'pair_electron'];
  const COLORS = ['#0b5cad', '#c2410c', '#15803d', '#7e22ce', '#b91c1c', '#0e7490', '#a16207', '#be185d',
                  '#4d7c0f', '#1d4ed8'];
  const PER_KEV = { eV: 1e3, keV: 1, MeV: 1e-3, GeV: 1e-6 };

  let core = null;
  let last = null;      // the last result, with the request that made it
  const page = { timing: {}, lastCommand: null, lastResult: null };
  window.attenuationPage = page;

  // ---- the form ----

  const SOURCE_FIELDS = ['nuclides', 'activity', 'decay', 'cutoff', 'chain', 'distance', 'layers', 'rule', 'medium',
                         'dose', 'target'];

  function task() { return document.querySelector('input[name="task"]:checked').value; }
  function mode() { return document.querySelector('input[name="mode"]:checked').value; }
  function energyMode() { return document.querySelector('input[name="energy-mode"]:checked').value; }

  function showModes() {
    for (const f of document.querySelectorAll('.task-table')) f.hidden = task() !== 'table';
    for (const f of document.querySelectorAll('.task-source')) f.hidden = task() !== 'source';
    if (task() === 'table') $('source-result').hidden = true;
    else $('result').hidden = true;
    document.querySelector('.mode-material').hidden = mode() !== 'material';
    document.querySelector('.mode-layers').hidden = mode() !== 'layers';
    document.querySelector('.energy-list').hidden = energyMode() !== 'list';
    document.querySelector('.energy-grid').hidden = energyMode() !== 'grid';
  }

  // Column names from a fragment that no box offers, sent to the core for it to name.
  let unknownColumns = [];

  function checkedColumns() {
    return Array.from(document.querySelectorAll('#columns input:checked')).map((c) => c.value).concat(unknownColumns);
  }

  // Sets a drop-down to a value from a fragment. A value it does not offer is added as it is, so
  // that the core sees what was asked and says what is wrong with it beside the field.
  function choose(id, value) {
    const select = $(id);
    if (!Array.from(select.options).some((o) => o.value === value)) {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = value;
      option.dataset.fromFragment = 'yes';
      select.appendChild(option);
    }
    select.value = value;
  }

  function gridText() {
    const from = $('grid-from').value.trim(), to = $('grid-to').value.trim(), n = $('grid-n').value.trim();
    return from || to || n ? from + ':' + to + ':' + n : '';
  }

  // The request the core takes, from the form.
  function request() {
    const layers = mode() === 'layers';
    const grid = energyMode() === 'grid';
    const columns = checkedColumns();
    return {
      material: layers ? '' : $('material').value,
      density: layers ? '' : $('density').value,
      thickness: layers ? '' : $('thickness').value,
      layers: layers ? $('layers').value : '',
      energies: grid ? '' : $('energies').value,
      grid: grid ? gridText() : '',
      edges: grid && $('edges').checked,
      columns: columns.length ? ['energy'].concat(columns).join(',') : '',
      interp: $('interp').value,
      extrapolate: $('extrapolate').checked,
      buildup: $('buildup').value,
      layersRule: $('layers-rule').value,
      transmission: $('transmission').value,
      unit: $('unit').value,
      precision: 6,
    };
  }

  // The same request as attcalc's arguments, with --csv (the page's CSV).
  function command(r) {
    return AttenuationRequest.command(r, true);
  }

  function shellQuote(arg) {
    return /^[A-Za-z0-9_@%+=:,./-]+$/.test(arg) ? arg : "'" + arg.replace(/'/g, "'\\''") + "'";
  }

  function clearErrors() {
    for (const field of FIELDS.concat(SOURCE_FIELDS.map((f) => 'src-' + f))) {
      const box = $(field + '-error');
      if (box) box.textContent = '';
    }
    for (const input of document.querySelectorAll('[aria-invalid]')) input.removeAttribute('aria-invalid');
  }

  function showError(field, message) {
    const box = $(field + '-error') || $('material-error');
    box.textContent = message;
    const input = field === 'grid' ? $('grid-from') : field === 'columns' ? document.querySelector('#columns input')
                                                                           : $(field);
    if (input) {
      input.setAttribute('aria-invalid', 'true');
      input.focus({ preventScroll: false });
    }
  }

  // ---- the URL fragment ----

  function saveFragment(r) {
    const p = new URLSearchParams();
    if (r.layers) p.set('layers', r.layers); else {
      p.set('material', r.material);
      if (r.density) p.set('density', r.density);
      if (r.thickness) p.set('thickness', r.thickness);
    }
    if (r.grid) {
      p.set('grid', r.grid);
      if (!r.edges) p.set('edges', '0');
    } else p.set('energies', r.energies);
    if (r.unit !== 'keV') p.set('unit', r.unit);
    if (r.interp !== 'partials') p.set('interp', r.interp);
    if (r.extrapolate) p.set('extrapolate', '1');
    if (r.buildup) p.set('buildup', r.buildup);
    if (r.layersRule !== 'broder') p.set('rule', r.layersRule);
    if (r.transmission) p.set('transmission', r.transmission);
    if (r.columns) p.set('columns', r.columns.replace(/^energy,?/, ''));
    history.replaceState(null, '', '#' + p.toString());
  }

  // The request of the fragment: its fields, or an attcalc command (command=...); null, with the
  // reason said, for a command the page cannot open.
  function fragmentRequest(p) {
    if (p.has('command')) {
      const words = AttenuationRequest.splitCommand(p.get('command'));
      const opened = words ? AttenuationRequest.fromCommand(words[0] === 'attcalc' ? words.slice(1) : words)
                           : { reason: 'unbalanced quotes' };
      if (opened.source) return { source: opened.source };
      if (!opened.request) {
        showError('material', 'this command cannot be opened here: ' + opened.reason);
        return null;
      }
      return opened.request;
    }
    if (p.get('task') === 'source') {
      const source = Object.assign({}, AttenuationRequest.SOURCE_BLANK);
      for (const k of Object.keys(source))
        if (p.has(k)) source[k] = typeof source[k] === 'boolean' ? p.get(k) === '1' : p.get(k);
      return { source };
    }
    const columns = p.get('columns') || '';
    return Object.assign({}, AttenuationRequest.BLANK, {
      layers: p.get('layers') || '', material: p.get('material') || '', density: p.get('density') || '',
      thickness: p.get('thickness') || '', grid: p.get('grid') || '', edges: p.get('edges') !== '0',
      energies: p.get('energies') || '', unit: p.get('unit') || 'keV', interp: p.get('interp') || 'partials',
      extrapolate: p.get('extrapolate') === '1', buildup: p.get('buildup') || '',
      layersRule: p.get('rule') || 'broder', transmission: p.get('transmission') || '',
      columns: columns ? 'energy,' + columns : '',
    });
  }

  // Fills the form with a request.
  function fillForm(r) {
    const layers = Boolean(r.layers);
    document.querySelector(`input[name="mode"][value="${layers ? 'layers' : 'material'}"]`).checked = true;
    $('layers').value = r.layers;
    $('material').value = r.material;
    $('density').value = r.density;
    $('thickness').value = r.thickness;
    document.querySelector(`input[name="energy-mode"][value="${r.grid ? 'grid' : 'list'}"]`).checked = true;
    $('energies').value = r.energies;
    const parts = r.grid.split(':');
    $('grid-from').value = parts[0] || '';
    $('grid-to').value = parts[1] || '';
    $('grid-n').value = parts.slice(2).join(':');
    $('edges').checked = r.edges;
    for (const o of document.querySelectorAll('option[data-from-fragment]')) o.remove();
    choose('unit', r.unit);
    choose('interp', r.interp);
    $('extrapolate').checked = r.extrapolate;
    choose('buildup', r.buildup);
    choose('layers-rule', r.layersRule);
    $('transmission').value = r.transmission;
    const wanted = r.columns.split(',').filter((name) => name && name !== 'energy');
    const boxes = Array.from(document.querySelectorAll('#columns input'));
    for (const box of boxes) box.checked = wanted.includes(box.value);
    unknownColumns = wanted.filter((name) => !boxes.some((box) => box.value === name));
    showModes();
  }

  // Fills the form from the fragment; true if it asks for a table.
  function loadFragment() {
    const p = new URLSearchParams(location.hash.slice(1));
    if (![...p.keys()].length) return false;
    clearErrors();
    const r = fragmentRequest(p);
    if (!r) return false;
    if (r.source) {
      fillSourceForm(r.source);
      return Boolean(r.source.nuclides && r.source.distance);
    }
    document.querySelector('input[name="task"][value="table"]').checked = true;
    fillForm(r);
    describeMaterial();
    return Boolean((r.material || r.layers) && (r.energies || r.grid));
  }

  // ---- computing ----

  function compute() {
    // The material's description first, so that it cannot clear a message written below.
    clearTimeout(describeTimer);
    describeNow();
    clearErrors();
    const r = request();
    const args = command(r);
    const t0 = performance.now();
    const result = withRows(JSON.parse(core.compute(r)));
    const t1 = performance.now();
    saveFragment(r);
    page.lastCommand = args;
    page.lastResult = result;
    if (!result.ok) {
      showError(result.field, result.message);
      $('status').textContent = '';
      $('result').hidden = true;
      last = null;
      return result;
    }
    last = { request: r, result: result, cursor: -1 };
    $('warnings').textContent = result.warnings.join('\n');
    $('command').textContent = args.map(shellQuote).join(' ');
    $('result').hidden = false;
    drawTable(result);
    drawPlot(result);
    const t2 = performance.now();
    page.timing.compute = t1 - t0;
    page.timing.draw = t2 - t1;
    $('status').textContent = `${result.rows.length} ${result.rows.length === 1 ? 'energy' : 'energies'} in ` +
                              `${Math.max(1, Math.round(t2 - t0))} ms`;
    return result;
  }

  // The table's numbers, row by row (null where a column has none, then 1 for a row below an
  // edge), from the core's memory: result.rows is their count until then.
  function withRows(result) {
    if (!result.ok) return result;
    const flat = core.tableNumbers().slice();
    const width = result.columns.length + 1;
    const rows = new Array(result.rows);
    for (let i = 0; i < rows.length; ++i) {
      const row = new Array(width);
      for (let k = 0; k < width; ++k) {
        const v = flat[i * width + k];
        row[k] = Number.isNaN(v) ? null : v;
      }
      rows[i] = row;
    }
    result.rows = rows;
    return result;
  }

  function drawTable(result) {
    const table = $('table');
    const lines = result.text.split('\n').filter((l) => l.length);
    const head = lines[0].replace(/^# /, '').split('\t');
    const out = ['<thead><tr>'];
    for (const h of head) out.push('<th scope="col">', escapeHtml(h), '</th>');
    out.push('</tr></thead><tbody>');
    for (let i = 1; i < lines.length; ++i) {
      const edge = result.rows[i - 1][result.columns.length] === 1 ||
                   (i < result.rows.length && result.rows[i][result.columns.length] === 1);
      out.push(edge ? '<tr class="edge">' : '<tr>');
      for (const cell of lines[i].split('\t')) out.push('<td>', escapeHtml(cell), '</td>');
      out.push('</tr>');
    }
    out.push('</tbody>');
    table.innerHTML = out.join('');
  }

  function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  }

  // ---- a point source ----

  function sourceRequest() {
    return {
      nuclides: $('src-nuclides').value, activity: $('src-activity').value, decay: $('src-decay').value,
      cutoff: $('src-cutoff').value, distance: $('src-distance').value, layers: $('src-layers').value,
      dose: $('src-dose').value, target: $('src-target').value, air: $('src-air').checked,
      layersRule: $('src-rule').value, chain: $('src-chain').value, buildupMedium: $('src-medium').value,
      extrapolate: $('src-extrapolate').checked,
      unit: 'keV', precision: 6,
    };
  }

  function fillSourceForm(r) {
    document.querySelector('input[name="task"][value="source"]').checked = true;
    for (const k of ['nuclides', 'activity', 'decay', 'cutoff', 'distance', 'layers', 'target'])
      $('src-' + k).value = r[k];
    $('src-medium').value = r.buildupMedium;
    for (const o of document.querySelectorAll('option[data-from-fragment]')) o.remove();
    choose('src-dose', r.dose === 'air_kerma' ? '' : r.dose);
    choose('src-rule', r.layersRule);
    choose('src-chain', r.chain === 'equilibrium' ? '' : r.chain);
    $('src-air').checked = r.air;
    $('src-extrapolate').checked = r.extrapolate;
    showModes();
  }

  function saveSourceFragment(r) {
    const p = new URLSearchParams();
    p.set('task', 'source');
    const blank = AttenuationRequest.SOURCE_BLANK;
    for (const k of Object.keys(blank))
      if (r[k] !== blank[k] && k !== 'unit' && k !== 'precision') p.set(k, typeof r[k] === 'boolean' ? '1' : r[k]);
    history.replaceState(null, '', '#' + p.toString());
  }

  // The field of the source form a failure is about.
  function sourceField(field) {
    const name = field === 'layers-rule' ? 'rule' : field === 'buildup-medium' ? 'medium'
                 : field === 'air' || field === 'unit' ? 'nuclides' : field;
    return SOURCE_FIELDS.includes(name) ? 'src-' + name : 'src-nuclides';
  }

  function computeSource() {
    clearErrors();
    const r = sourceRequest();
    const args = AttenuationRequest.sourceCommand(r, false);
    const t0 = performance.now();
    const result = JSON.parse(core.source(r));
    const t1 = performance.now();
    saveSourceFragment(r);
    page.lastCommand = args;
    page.lastResult = result;
    if (!result.ok) {
      showError(sourceField(result.field), result.message);
      $('status').textContent = '';
      $('source-result').hidden = true;
      last = null;
      return result;
    }
    last = { source: r, result };
    // The quantity computed, which a target's unit may have chosen: the form shows it.
    const computed = result.quantity.replace(/_rate$/, '');
    choose('src-dose', computed === 'air_kerma' ? '' : computed);
    $('source-warnings').textContent = result.warnings.join('\n');
    $('source-command').textContent = args.map(shellQuote).join(' ');
    $('source-summary').textContent = result.summary;
    $('source-result').hidden = false;
    const lines = result.text.split('\n').filter((l) => l.length);
    const out = ['<thead><tr>'];
    for (const h of lines[0].replace(/^# /, '').split('\t')) out.push('<th scope="col">', escapeHtml(h), '</th>');
    out.push('</tr></thead><tbody>');
    for (const line of lines.slice(1)) {
      out.push('<tr>');
      for (const cell of line.split('\t')) out.push('<td>', escapeHtml(cell), '</td>');
      out.push('</tr>');
    }
    $('source-table').innerHTML = out.join('') + '</tbody>';
    $('source-figure').hidden = !result.curve;
    if (result.curve) drawSourcePlot(result);
    page.timing.compute = t1 - t0;
    $('status').textContent = `${result.lines.energy.length} ${result.lines.energy.length === 1 ? 'line' : 'lines'} in ` +
                              `${Math.max(1, Math.round(performance.now() - t0))} ms`;
    return result;
  }

  // A rate as people write it: "H*(10) rate" for hstar10_rate.
  function rateName(quantity) {
    const q = quantity.replace(/_rate$/, '');
    if (q === 'air_kerma') return 'air-kerma rate';
    if (q === 'hstar10') return 'H*(10) rate';
    if (q === 'exposure') return 'exposure rate';
    return 'effective dose rate (' + q.replace(/^effective-/, '') + ')';
  }

  // The rate against the last layer's thickness: linear in thickness, logarithmic in rate.
  function drawSourcePlot(result) {
    const box = $('source-plot');
    box.textContent = '';
    const c = result.curve;
    const svg = el('svg', { viewBox: `0 0 ${W} ${H}`, xmlns: SVG, role: 'img', 'font-family': 'DejaVu Sans, sans-serif',
                            'font-size': '13' }, box);
    svg.setAttribute('aria-label', `${result.quantity} against the thickness of ${c.material}`);
    el('rect', { x: 0, y: 0, width: W, height: H, fill: '#ffffff' }, svg);
    const values = c.narrow.concat(c.broad).filter((v) => v > 0);
    if (result.target) values.push(result.target);
    if (!values.length) {
      text(svg, W / 2, H / 2, 'nothing to plot: no positive rates', { 'text-anchor': 'middle', fill: '#57606a' });
      return;
    }
    const x1 = most(c.thickness) || 1;
    let y0 = Math.floor(Math.log10(least(values))), y1 = Math.ceil(Math.log10(most(values)));
    if (y1 - y0 < 1) y1 = y0 + 1;
    const X = (t) => M.left + t / x1 * (W - M.left - M.right);
    const Y = (v) => H - M.bottom - (Math.log10(v) - y0) / (y1 - y0) * (H - M.top - M.bottom);
    const frame = el('g', { stroke: '#d0d7de', 'stroke-width': '1' }, svg);
    const step = Math.pow(10, Math.floor(Math.log10(x1 / 4)));
    const tick = [1, 2, 5, 10].map((m) => m * step).find((t) => x1 / t <= 10);
    for (let t = 0; t <= x1 * (1 + 1e-9); t += tick) {
      el('line', { x1: X(t), x2: X(t), y1: M.top, y2: H - M.bottom }, frame);
      text(svg, X(t), H - M.bottom + 18, String(Number(t.toPrecision(6))), { 'text-anchor': 'middle', fill: '#1b1f24' });
    }
    for (let d = y0; d <= y1; ++d)
      for (let m = 1; m < 10; ++m) {
        const v = m * Math.pow(10, d);
        if (Math.log10(v) > y1 + 1e-9) continue;
        el('line', { x1: M.left, x2: W - M.right, y1: Y(v), y2: Y(v), 'stroke-opacity': m === 1 ? 1 : 0.35 }, frame);
        if (m === 1) text(svg, M.left - 6, Y(v) + 4, tickLabel(d), { 'text-anchor': 'end', fill: '#1b1f24' });
      }
    el('rect', { x: M.left, y: M.top, width: W - M.left - M.right, height: H - M.top - M.bottom, fill: 'none',
                 stroke: '#57606a' }, svg);
    text(svg, (M.left + W - M.right) / 2, H - 12, `thickness of ${c.material} (cm)`,
         { 'text-anchor': 'middle', fill: '#1b1f24' });
    text(svg, 16, (M.top + H - M.bottom) / 2, `${rateName(result.quantity)}, ${result.unit.replace(/^u/, 'µ')}`,
         { 'text-anchor': 'middle', fill: '#1b1f24', transform: `rotate(-90 16 ${(M.top + H - M.bottom) / 2})` });
    const clip = el('clipPath', { id: 'source-area' }, el('defs', {}, svg));
    el('rect', { x: M.left, y: M.top, width: W - M.left - M.right, height: H - M.top - M.bottom }, clip);
    const area = el('g', { 'clip-path': 'url(#source-area)' }, svg);
    const entries = [];
    [['broad', c.broad, COLORS[0]], ['narrow', c.narrow, COLORS[1]]].forEach(([name, ys, color]) => {
      let d = '', pen = false;
      ys.forEach((v, i) => {
        if (!(v > 0)) { pen = false; return; }
        d += (pen ? 'L' : 'M') + X(c.thickness[i]).toFixed(2) + ',' + Y(v).toFixed(2);
        pen = true;
      });
      el('path', { d, fill: 'none', stroke: color, 'stroke-width': '2', 'stroke-linejoin': 'round' }, area);
      entries.push({ name: name + ' beam', color, dash: '' });
    });
    if (result.target) {
      el('line', { x1: M.left, x2: W - M.right, y1: Y(result.target), y2: Y(result.target), stroke: COLORS[4],
                   'stroke-width': '1.5', 'stroke-dasharray': '6 4' }, area);
      entries.push({ name: `target ${result.target} ${result.unit}`, color: COLORS[4], dash: '6 4' });
      for (const [t, color] of [[result.thickness_broad, COLORS[0]], [result.thickness_narrow, COLORS[1]]])
        if (t > 0) el('line', { x1: X(t), x2: X(t), y1: Y(result.target), y2: H - M.bottom, stroke: color,
                                'stroke-dasharray': '3 3' }, area);
    }
    drawLegend(svg, entries, 230);
  }

  // ---- the plot ----

  const W = 900, H = 540, M = { left: 78, right: 18, top: 64, bottom: 52 };

  // A legend box of `width` inside a plot at its upper right: each entry a line in its colour
  // (dashed by its dash) or, for a band, a filled swatch, then its name.
  function drawLegend(svg, entries, width) {
    const legend = el('g', {}, svg);
    const lx = W - M.right - width, ly = M.top + 22;
    el('rect', { x: lx - 6, y: ly - 14, width, height: 18 * entries.length + 8, fill: '#ffffff',
                 'fill-opacity': '0.85', stroke: '#d0d7de' }, legend);
    entries.forEach((e, j) => {
      const y = ly + 18 * j;
      if (e.band) el('rect', { x: lx, y: y - 9, width: 22, height: 10, fill: e.color, 'fill-opacity': '0.45' }, legend);
      else el('line', Object.assign({ x1: lx, x2: lx + 22, y1: y - 4, y2: y - 4, stroke: e.color, 'stroke-width': '2' },
                                    e.dash ? { 'stroke-dasharray': e.dash } : {}), legend);
      text(legend, lx + 30, y, e.name, { fill: '#1b1f24' });
    });
  }

  function el(name, attrs, parent) {
    const node = document.createElementNS(SVG, name);
    for (const k in attrs) node.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(node);
    return node;
  }

  function text(parent, x, y, content, attrs) {
    const t = el('text', Object.assign({ x: x, y: y }, attrs || {}), parent);
    t.textContent = content;
    return t;
  }

  function superscript(n) {
    const map = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };
    return String(n).split('').map((c) => map[c]).join('');
  }

  function tickLabel(decade) {
    return decade >= -2 && decade <= 4 ? String(Number('1e' + decade)) : '10' + superscript(decade);
  }

  // The series to draw: the columns of the unit of the first coefficient, the interactions
  // stacked under their sum when there are two or more.
  function seriesOf(result) {
    const cols = result.columns;
    const drawable = cols.map((c, k) => ({ c, k })).filter(({ c }) => c.name !== 'energy' && c.name !== 'thickness');
    if (!drawable.length) return { unit: '', lines: [], stacked: [] };
    const coefficient = drawable.find(({ c }) => c.unit === 'cm2/g') || drawable[0];
    const same = drawable.filter(({ c }) => c.unit === coefficient.c.unit);
    const interactions = same.filter(({ c }) => INTERACTIONS.includes(c.name))
                             .sort((a, b) => INTERACTIONS.indexOf(a.c.name) - INTERACTIONS.indexOf(b.c.name));
    const stacked = interactions.length >= 2 ? interactions : [];
    const lines = same.filter((s) => !stacked.includes(s));
    const left = drawable.filter((s) => !same.includes(s)).map(({ c }) => c.name);
    return { unit: coefficient.c.unit, lines, stacked, left };
  }

  // The least and the most of many numbers (spreading them as arguments overflows the stack).
  function least(values) {
    let m = Infinity;
    for (const v of values) if (v < m) m = v;
    return m;
  }

  function most(values) {
    let m = -Infinity;
    for (const v of values) if (v > m) m = v;
    return m;
  }

  function drawPlot(result) {
    const box = $('plot');
    box.textContent = '';
    const svg = el('svg', { viewBox: `0 0 ${W} ${H}`, xmlns: SVG, role: 'img', 'font-family': 'DejaVu Sans, sans-serif',
                            'font-size': '13' }, box);
    svg.setAttribute('aria-label', 'log-log plot of ' + result.name);
    el('rect', { x: 0, y: 0, width: W, height: H, fill: '#ffffff' }, svg);
    const s = seriesOf(result);
    const per = PER_KEV[result.unit];
    const energies = result.rows.map((row) => row[0] * per);
    const n = result.columns.length;
    // The values drawn, cumulated for the stacked interactions.
    const stackedValues = [];
    let sum = energies.map(() => 0);
    for (const { k } of s.stacked) {
      sum = sum.map((v, i) => v + (result.rows[i][k] > 0 ? result.rows[i][k] : 0));
      stackedValues.push(sum.slice());
    }
    const all = [];
    for (const { k } of s.lines) for (const row of result.rows) if (row[k] > 0) all.push(row[k]);
    for (const values of stackedValues) for (const v of values) if (v > 0) all.push(v);
    const xs = energies.filter((e) => e > 0);
    if (!all.length || !xs.length) {
      text(svg, W / 2, H / 2, 'nothing to plot: no positive values', { 'text-anchor': 'middle', fill: '#57606a' });
      last.scale = null;
      return;
    }
    let x0 = Math.log10(least(xs)), x1 = Math.log10(most(xs));
    if (x1 - x0 < 1e-9) { x0 -= 0.5; x1 += 0.5; }
    let y0 = Math.log10(least(all)), y1 = Math.log10(most(all));
    if (s.stacked.length) y0 = Math.max(y0, y1 - 8);  // a floor for the bands
    if (y1 - y0 < 1e-9) { y0 -= 0.5; y1 += 0.5; }
    const pad = (y1 - y0) * 0.04;
    y0 -= pad; y1 += pad;
    const X = (e) => M.left + (Math.log10(e) - x0) / (x1 - x0) * (W - M.left - M.right);
    const Y = (v) => H - M.bottom - (Math.log10(v) - y0) / (y1 - y0) * (H - M.top - M.bottom);
    last.scale = { X, x0, x1, per };

    // Axes, grid and ticks.
    const frame = el('g', { stroke: '#d0d7de', 'stroke-width': '1' }, svg);
    for (let d = Math.floor(x0); d <= Math.ceil(x1); ++d)
      for (let m = 1; m < 10; ++m) {
        const e = m * Math.pow(10, d);
        if (Math.log10(e) < x0 - 1e-9 || Math.log10(e) > x1 + 1e-9) continue;
        el('line', { x1: X(e), x2: X(e), y1: M.top, y2: H - M.bottom, 'stroke-opacity': m === 1 ? 1 : 0.35 }, frame);
        if (m === 1) text(svg, X(e), H - M.bottom + 18, tickLabel(d), { 'text-anchor': 'middle', fill: '#1b1f24' });
      }
    for (let d = Math.floor(y0); d <= Math.ceil(y1); ++d)
      for (let m = 1; m < 10; ++m) {
        const v = m * Math.pow(10, d);
        if (Math.log10(v) < y0 - 1e-9 || Math.log10(v) > y1 + 1e-9) continue;
        el('line', { x1: M.left, x2: W - M.right, y1: Y(v), y2: Y(v), 'stroke-opacity': m === 1 ? 1 : 0.35 }, frame);
        if (m === 1) text(svg, M.left - 6, Y(v) + 4, tickLabel(d), { 'text-anchor': 'end', fill: '#1b1f24' });
      }
    el('rect', { x: M.left, y: M.top, width: W - M.left - M.right, height: H - M.top - M.bottom, fill: 'none',
                 stroke: '#57606a' }, svg);
    text(svg, (M.left + W - M.right) / 2, H - 12, `photon energy (${result.unit})`,
         { 'text-anchor': 'middle', fill: '#1b1f24' });
    text(svg, 16, (M.top + H - M.bottom) / 2, s.unit || 'value',
         { 'text-anchor': 'middle', fill: '#1b1f24', transform: `rotate(-90 16 ${(M.top + H - M.bottom) / 2})` });

    // The absorption edges, each a dashed line labelled above the plot, labels in up to three
    // rows where they would overlap, and left out (they stay in the table) where no row has room.
    const clip = el('clipPath', { id: 'plot-area' }, el('defs', {}, svg));
    el('rect', { x: M.left, y: M.top, width: W - M.left - M.right, height: H - M.top - M.bottom }, clip);
    const edges = result.edges.filter((e) => e.energy * per >= Math.pow(10, x0) && e.energy * per <= Math.pow(10, x1));
    const rowsEnd = [-Infinity, -Infinity, -Infinity];
    const edgeGroup = el('g', { 'font-size': '11', fill: '#57606a' }, svg);
    for (const edge of edges) {
      const x = X(edge.energy * per);
      el('line', { x1: x, x2: x, y1: M.top, y2: H - M.bottom, stroke: '#8c959f', 'stroke-dasharray': '3 3' }, edgeGroup);
      const label = edge.symbol + ' ' + edge.shell;
      const width = label.length * 6.4;
      const row = rowsEnd.findIndex((end) => x - width / 2 > end + 3);
      if (row < 0) continue;
      rowsEnd[row] = x + width / 2;
      text(edgeGroup, x, M.top - 6 - 14 * row, label, { 'text-anchor': 'middle' });
    }

    // The stacked interactions, then the lines.
    const area = el('g', { 'clip-path': 'url(#plot-area)' }, svg);
    const floor = Math.pow(10, y0);
    let below = energies.map(() => floor);
    s.stacked.forEach(({ c }, j) => {
      const top = stackedValues[j].map((v) => Math.max(v, floor));
      let d = '';
      energies.forEach((e, i) => { d += (i ? 'L' : 'M') + X(e).toFixed(2) + ',' + Y(top[i]).toFixed(2); });
      for (let i = energies.length - 1; i >= 0; --i) d += 'L' + X(energies[i]).toFixed(2) + ',' + Y(below[i]).toFixed(2);
      el('path', { d: d + 'Z', fill: COLORS[(j + 3) % COLORS.length], 'fill-opacity': '0.45', stroke: 'none' }, area);
      below = top;
    });
    s.lines.forEach(({ k }, j) => {
      let d = '', pen = false;
      result.rows.forEach((row, i) => {
        const v = row[k];
        if (!(v > 0)) { pen = false; return; }
        d += (pen ? 'L' : 'M') + X(energies[i]).toFixed(2) + ',' + Y(v).toFixed(2);
        pen = true;
      });
      el('path', { d, fill: 'none', stroke: COLORS[j % COLORS.length], 'stroke-width': '2', 'stroke-linejoin': 'round' }, area);
    });

    // The legend, inside the plot at its upper right, where attenuation curves seldom go.
    const entries = s.lines.map(({ c }, j) => ({ name: c.name, color: COLORS[j % COLORS.length], band: false }))
      .concat(s.stacked.map(({ c }, j) => ({ name: c.name, color: COLORS[(j + 3) % COLORS.length], band: true })));
    drawLegend(svg, entries, 210);
    if (s.left && s.left.length)
      text(svg, W - M.right, M.top - 48, 'in the table only: ' + s.left.join(', '), { 'text-anchor': 'end', fill: '#57606a', 'font-size': '11' });

    // The cursor.
    const cursor = el('line', { y1: M.top, y2: H - M.bottom, stroke: '#1b1f24', 'stroke-width': '1', visibility: 'hidden' }, svg);
    last.cursorLine = cursor;
    svg.addEventListener('mousemove', (event) => {
      const r = svg.getBoundingClientRect();
      const x = (event.clientX - r.left) / r.width * W;
      if (x < M.left || x > W - M.right) return;
      const e = Math.pow(10, x0 + (x - M.left) / (W - M.left - M.right) * (x1 - x0));
      moveCursor(nearestRow(energies, e));
    });
    box.tabIndex = 0;
    box.setAttribute('aria-label', 'Plot: left and right arrows move the read-out from energy to energy');
  }

  function nearestRow(energies, e) {
    let best = 0;
    for (let i = 1; i < energies.length; ++i)
      if (Math.abs(Math.log(energies[i] / e)) < Math.abs(Math.log(energies[best] / e))) best = i;
    return best;
  }

  function moveCursor(i) {
    if (!last || !last.scale) return;
    const rows = last.result.rows;
    i = Math.max(0, Math.min(rows.length - 1, i));
    last.cursor = i;
    const e = rows[i][0] * last.scale.per;
    const x = last.scale.X(e);
    last.cursorLine.setAttribute('x1', x);
    last.cursorLine.setAttribute('x2', x);
    last.cursorLine.setAttribute('visibility', 'visible');
    const cells = last.result.text.split('\n')[i + 1].split('\t');
    const parts = last.result.columns.map((c, k) => `${c.name} ${cells[k] === '' ? '—' : cells[k]}${c.unit ? ' ' + c.unit : ''}`);
    const side = rows[i][last.result.columns.length] === 1 ? ' (below the edge)' : '';
    $('readout').textContent = parts.join(' · ') + side;
  }

  // ---- downloads ----

  function download(name, blob) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  function svgText() {
    const svg = $('plot').querySelector('svg');
    return new XMLSerializer().serializeToString(svg);
  }

  function baseName() {
    return (last.result.name || 'attenuation').replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, 60);
  }

  function downloadPng() {
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = W * 2;
      canvas.height = H * 2;
      const g = canvas.getContext('2d');
      g.fillStyle = '#ffffff';
      g.fillRect(0, 0, canvas.width, canvas.height);
      g.drawImage(image, 0, 0, canvas.width, canvas.height);
      canvas.toBlob((blob) => download(baseName() + '.png', blob), 'image/png');
    };
    image.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svgText());
  }

  // ---- the material as it is typed ----

  let describeTimer = 0;
  function describeMaterial() {
    clearTimeout(describeTimer);
    describeTimer = setTimeout(describeNow, 120);
  }

  function describeNow() {
    const textValue = $('material').value;
    $('material-error').textContent = '';
    $('material').removeAttribute('aria-invalid');
    if (!textValue.trim() || !core) {
      $('material-note').textContent = '';
      $('density').placeholder = 'g/cm3';
      return;
    }
    const d = JSON.parse(core.describe(textValue));
    if (!d.ok) {
      $('material-note').textContent = '';
      $('density').placeholder = 'g/cm3';
      return;  // said when computing
    }
    const notes = [d.name + (d.description ? ': ' + d.description : '')].concat(d.notes, d.warnings);
    $('material-note').textContent = notes.join('\n');
    $('density').placeholder = d.density !== null ? `${d.density} (its own)` : 'g/cm3, for μ';
  }

  // ---- start ----

  function start() {
    const t = performance.now();
    core = AttenuationCore();
    page.timing.core = performance.now() - t;
    const list = $('library');
    const options = [];
    for (const m of JSON.parse(core.materials()))
      options.push(`<option value="${escapeHtml(m.key)}" label="${escapeHtml(m.name +
        (m.aliases.length ? ' (' + m.aliases.join(', ') + ')' : '') + ', ' + m.density + ' g/cm3')}"></option>`);
    list.innerHTML = options.join('');
    const boxes = [];
    for (const q of JSON.parse(core.quantities())) {
      if (q.name === 'energy' || q.name === 'transmission_N') continue;
      boxes.push(`<label title="${escapeHtml(q.meaning)}"><input type="checkbox" value="${q.name}"> ${q.name}</label>`);
    }
    $('columns').innerHTML = boxes.join('');
    $('columns').addEventListener('change', () => { unknownColumns = []; });
    for (const r of document.querySelectorAll('input[name="mode"], input[name="energy-mode"], input[name="task"]'))
      r.addEventListener('change', showModes);
    $('material').addEventListener('input', describeMaterial);
    $('form').addEventListener('submit', (event) => {
      event.preventDefault();
      if (task() === 'source') computeSource(); else compute();
    });
    $('source-download-csv').addEventListener('click', () => download('source.csv',
      new Blob([last.result.csv], { type: 'text/csv' })));
    $('source-download-svg').addEventListener('click', () => download('source.svg',
      new Blob([new XMLSerializer().serializeToString($('source-plot').querySelector('svg'))],
               { type: 'image/svg+xml' })));
    $('download-csv').addEventListener('click', () => download(baseName() + '.csv',
      new Blob([last.result.csv], { type: 'text/csv' })));
    $('download-svg').addEventListener('click', () => download(baseName() + '.svg',
      new Blob([svgText()], { type: 'image/svg+xml' })));
    $('download-png').addEventListener('click', downloadPng);
    $('plot').addEventListener('keydown', (event) => {
      if (!last) return;
      if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
        moveCursor(last.cursor < 0 ? 0 : last.cursor + (event.key === 'ArrowRight' ? 1 : -1));
        event.preventDefault();
      }
    });
    const run = () => (task() === 'source' ? computeSource() : compute());
    window.addEventListener('hashchange', () => { if (loadFragment()) run(); });
    if (!loadFragment()) {
      $('material').value = 'water';
      $('energies').value = '10, 30, 100, 662, 1250';
      describeMaterial();
    } else {
      run();
    }
    page.timing.ready = performance.now();
    page.compute = compute;
    page.computeSource = computeSource;
    page.request = request;
    page.command = command;
    document.documentElement.dataset.ready = 'yes';
  }

  start();
})();
