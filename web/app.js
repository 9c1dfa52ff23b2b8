// The page: reads the form, asks the core (compiled to WebAssembly, AttenuationCore) for the
// table, and shows it as a table and a log-log plot. Every number and message is the core's.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const FIELDS = ['material', 'density', 'thickness', 'layers', 'energies', 'grid', 'unit', 'interp', 'buildup',
                  'layers-rule', 'transmission', 'columns', 'precision'];

  let core = null;
  let last = null;      // the last result, with the request that made it
  const page = { timing: {}, lastCommand: null, lastResult: null };
  window.attenuationPage = page;

  // ---- the form ----

  const SOURCE_FIELDS = ['nuclides', 'activity', 'decay', 'cutoff', 'chain', 'shape', 'fill', 'clad', 'distance',
                         'layers', 'rule', 'medium', 'dose', 'target'];

  function task() { return document.querySelector('input[name="task"]:checked').value; }
  function mode() { return document.querySelector('input[name="mode"]:checked').value; }
  function energyMode() { return document.querySelector('input[name="energy-mode"]:checked').value; }

  function showModes() {
    for (const f of document.querySelectorAll('.task-table')) f.hidden = task() !== 'table';
    for (const f of document.querySelectorAll('.task-source')) f.hidden = task() !== 'source';
    for (const f of document.querySelectorAll('.task-room')) f.hidden = task() !== 'room';
    if (task() !== 'source') $('source-result').hidden = true;
    if (task() !== 'table') $('result').hidden = true;
    if (task() !== 'room') $('room-result').hidden = true;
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
    for (const field of FIELDS.concat(SOURCE_FIELDS.map((f) => 'src-' + f), ['room-text'])) {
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
    if (r.layersRule !== 'larger') p.set('rule', r.layersRule);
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
    if (p.get('task') === 'room') return { room: p.get('room') || '' };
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
      layersRule: p.get('rule') || 'larger', transmission: p.get('transmission') || '',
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

  // Whether the last fragment could not be opened: its reason stands in the material's error field,
  // and the page's example must not replace it.
  let fragmentRefused = false;

  // Fills the form from the fragment; true if it asks for a table.
  function loadFragment() {
    const p = new URLSearchParams(location.hash.slice(1));
    if (![...p.keys()].length) return false;
    clearErrors();
    const r = fragmentRequest(p);
    fragmentRefused = !r;
    if (!r) return false;
    if (r.room !== undefined) {
      document.querySelector('input[name="task"][value="room"]').checked = true;
      $('room-text').value = r.room;
      showModes();
      return Boolean(r.room.trim());
    }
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
    const drawn = AttenuationPlot.drawPlot($('plot'), result, moveCursor);
    last.scale = drawn.scale;
    last.cursorLine = drawn.cursorLine;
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

  // A table of the core's text: a header line "# a\tb", then rows of tab-separated cells.
  function drawPlainTable(table, text) {
    const lines = text.split('\n').filter((l) => l.length);
    const out = ['<thead><tr>'];
    for (const h of lines[0].replace(/^# /, '').split('\t')) out.push('<th scope="col">', escapeHtml(h), '</th>');
    out.push('</tr></thead><tbody>');
    for (const line of lines.slice(1)) {
      out.push('<tr>');
      for (const cell of line.split('\t')) out.push('<td>', escapeHtml(cell), '</td>');
      out.push('</tr>');
    }
    table.innerHTML = out.join('') + '</tbody>';
  }

  function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  }

  // ---- a point source and a room's barriers (tasks.js) ----

  const tasks = AttenuationTasks({
    $, page, clearErrors, showError, showModes, choose, drawPlainTable, shellQuote, SOURCE_FIELDS,
    core: () => core,
    setLast: (value) => { last = value; },
  });
  const { computeSource, computeRoom, fillSourceForm, EXAMPLE_ROOM } = tasks;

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

  const { download } = AttenuationPlot;

  function svgText() {
    const svg = $('plot').querySelector('svg');
    return new XMLSerializer().serializeToString(svg);
  }

  function baseName() {
    return (last.result.name || 'attenuation').replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, 60);
  }

  function downloadPng() {
    AttenuationPlot.downloadPng(svgText(), baseName() + '.png');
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
    // The drop-downs of the options with a choice of values, as the core's table of options has them.
    for (const o of JSON.parse(core.options()))
      for (const select of document.querySelectorAll(`select[data-option="${o.name}"]`))
        select.innerHTML = o.choices.map((c, i) => `<option value="${escapeHtml(c.value)}"${i ? '' : ' selected'}>` +
          `${escapeHtml(c.label)}</option>`).join('');
    $('columns').addEventListener('change', () => { unknownColumns = []; });
    for (const r of document.querySelectorAll('input[name="mode"], input[name="energy-mode"], input[name="task"]'))
      r.addEventListener('change', showModes);
    $('material').addEventListener('input', describeMaterial);
    $('form').addEventListener('submit', (event) => {
      event.preventDefault();
      if (task() === 'source') computeSource(); else if (task() === 'room') computeRoom(); else compute();
    });
    $('room-download-csv').addEventListener('click', () => download('room.csv',
      new Blob([last.result.csv], { type: 'text/csv' })));
    $('room-text').value = EXAMPLE_ROOM;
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
    const run = () => (task() === 'source' ? computeSource() : task() === 'room' ? computeRoom() : compute());
    window.addEventListener('hashchange', () => { if (loadFragment()) run(); });
    if (!loadFragment()) {
      if (!fragmentRefused) {
        $('material').value = 'water';
        $('energies').value = '10, 30, 100, 662, 1250';
        describeMaterial();
      }
    } else {
      run();
    }
    page.timing.ready = performance.now();
    page.compute = compute;
    page.computeSource = computeSource;
    page.computeRoom = computeRoom;
    page.request = request;
    page.command = command;
    document.documentElement.dataset.ready = 'yes';
  }

  start();
})();
