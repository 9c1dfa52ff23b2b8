// The page's plots, drawn as SVG: the log-log plot of a table (its columns against the energy,
// the interactions stacked, the absorption edges marked) and a source's rate against the thickness
// of its last layer. They draw what the core computed and decide nothing.
'use strict';

(function (root) {
  const SVG = 'http://www.w3.org/2000/svg';
  const INTERACTIONS = ['photoelectric', 'incoherent', 'coherent', 'pair_nuclear', 'pair_electron'];
  const COLORS = ['#0b5cad', '#c2410c', '#15803d', '#7e22ce', '#b91c1c', '#0e7490', '#a16207', '#be185d',
                  '#4d7c0f', '#1d4ed8'];
  const PER_KEV = { eV: 1e3, keV: 1, MeV: 1e-3, GeV: 1e-6 };
  // The plots' size and margins, in the SVG's units.
  const W = 900, H = 540, M = { left: 78, right: 18, top: 64, bottom: 52 };

  // A rate as people write it: "H*(10) rate" for hstar10_rate.
  function rateName(quantity) {
    const q = quantity.replace(/_rate$/, '');
    if (q === 'air_kerma') return 'air-kerma rate';
    if (q === 'hstar10') return 'H*(10) rate';
    if (q === 'exposure') return 'exposure rate';
    return 'effective dose rate (' + q.replace(/^effective-/, '') + ')';
  }

  // The rate against the last layer's thickness: linear in thickness, logarithmic in rate.
  function drawSourcePlot(box, result) {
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

  // The log-log plot of a table in box: { scale, cursorLine } for the read-out (scale null where
  // nothing could be drawn); onPointer(row) is called with the row nearest the pointer.
  function drawPlot(box, result, onPointer) {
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
      return { scale: null, cursorLine: null };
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
    const scale = { X, x0, x1, per };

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
    svg.addEventListener('mousemove', (event) => {
      const r = svg.getBoundingClientRect();
      const x = (event.clientX - r.left) / r.width * W;
      if (x < M.left || x > W - M.right) return;
      const e = Math.pow(10, x0 + (x - M.left) / (W - M.left - M.right) * (x1 - x0));
      onPointer(nearestRow(energies, e));
    });
    box.tabIndex = 0;
    box.setAttribute('aria-label', 'Plot: left and right arrows move the read-out from energy to energy');
    return { scale, cursorLine: cursor };
  }

  function nearestRow(energies, e) {
    let best = 0;
    for (let i = 1; i < energies.length; ++i)
      if (Math.abs(Math.log(energies[i] / e)) < Math.abs(Math.log(energies[best] / e))) best = i;
    return best;
  }

  // Saves a blob as a file of the name.
  function download(name, blob) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  // Saves a plot's SVG text as a PNG of twice its size.
  function downloadPng(svgText, name) {
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = W * 2;
      canvas.height = H * 2;
      const g = canvas.getContext('2d');
      g.fillStyle = '#ffffff';
      g.fillRect(0, 0, canvas.width, canvas.height);
      g.drawImage(image, 0, 0, canvas.width, canvas.height);
      canvas.toBlob((blob) => download(name, blob), 'image/png');
    };
    image.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svgText);
  }

  root.AttenuationPlot = { drawPlot, drawSourcePlot, download, downloadPng, W, H };
})(this);
