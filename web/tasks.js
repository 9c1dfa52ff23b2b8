// The page's tasks beside the table: a point source (its request, form, fragment and result) and
// the barriers of an X-ray room. The page (app.js) hands in what they share with it.
'use strict';

// eslint-disable-next-line no-unused-vars
function AttenuationTasks(ctx) {
  const { $, page, clearErrors, showError, showModes, choose, drawPlainTable, shellQuote, SOURCE_FIELDS, setLast } = ctx;

  // ---- a point source ----

  function sourceRequest() {
    return {
      nuclides: $('src-nuclides').value, activity: $('src-activity').value, decay: $('src-decay').value,
      cutoff: $('src-cutoff').value, distance: $('src-distance').value, layers: $('src-layers').value,
      dose: $('src-dose').value, target: $('src-target').value, air: $('src-air').checked,
      layersRule: $('src-rule').value, chain: $('src-chain').value, buildupMedium: $('src-medium').value,
      shape: $('src-shape').value, fill: $('src-fill').value, clad: $('src-clad').value,
      extrapolate: $('src-extrapolate').checked,
      unit: 'keV', precision: 6,
    };
  }

  function fillSourceForm(r) {
    document.querySelector('input[name="task"][value="source"]').checked = true;
    for (const k of ['nuclides', 'activity', 'decay', 'cutoff', 'distance', 'layers', 'target', 'shape', 'fill', 'clad'])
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
    const result = JSON.parse(ctx.core().source(r));
    const t1 = performance.now();
    saveSourceFragment(r);
    page.lastCommand = args;
    page.lastResult = result;
    if (!result.ok) {
      showError(sourceField(result.field), result.message);
      $('status').textContent = '';
      $('source-result').hidden = true;
      setLast(null);
      return result;
    }
    setLast({ source: r, result });
    // The quantity computed, which a target's unit may have chosen: the form shows it.
    const computed = result.quantity.replace(/_rate$/, '');
    choose('src-dose', computed === 'air_kerma' ? '' : computed);
    $('source-warnings').textContent = result.warnings.join('\n');
    $('source-command').textContent = args.map(shellQuote).join(' ');
    $('source-summary').textContent = result.summary;
    $('source-result').hidden = false;
    drawPlainTable($('source-table'), result.text);
    $('source-figure').hidden = !result.curve;
    if (result.curve) AttenuationPlot.drawSourcePlot($('source-plot'), result);
    page.timing.compute = t1 - t0;
    $('status').textContent = `${result.lines.energy.length} ${result.lines.energy.length === 1 ? 'line' : 'lines'} in ` +
                              `${Math.max(1, Math.round(performance.now() - t0))} ms`;
    return result;
  }

  // ---- the barriers of an X-ray room ----

  const EXAMPLE_ROOM = [
    "chest wall: --barrier primary --workload 'Rad Room (chest bucky)' --patients 125 --distance 2.4m " +
      '--goal 0.02mGy/week --preshielding receptor --material lead,gypsum',
    "chest wall: --barrier secondary --workload 'Rad Room (all barriers)' --patients 125 --distance 2.4m " +
      '--goal 0.02mGy/week',
    "control booth: --barrier secondary --workload 'Rad Room (all barriers)' --patients 125 --distance 1.8m " +
      '--goal 0.1mGy/week --material lead,gypsum',
  ].join('\n');

  function computeRoom() {
    clearErrors();
    const text = $('room-text').value;
    const t0 = performance.now();
    const result = JSON.parse(ctx.core().room(text, 6));
    const p = new URLSearchParams();
    p.set('task', 'room');
    p.set('room', text);
    history.replaceState(null, '', '#' + p.toString());
    page.lastResult = result;
    if (!result.ok) {
      showError('room-text', result.message);
      $('room-result').hidden = true;
      $('status').textContent = '';
      setLast(null);
      return result;
    }
    setLast({ room: text, result });
    $('room-warnings').textContent = result.warnings.join('\n');
    drawPlainTable($('room-table'), result.text);
    $('room-steps').textContent = result.barriers.map((b) => b.name + '\n  ' + b.steps.join('\n  ')).join('\n');
    $('room-result').hidden = false;
    $('status').textContent = `${result.barriers.length} ${result.barriers.length === 1 ? 'barrier' : 'barriers'} in ` +
                              `${Math.max(1, Math.round(performance.now() - t0))} ms`;
    return result;
  }

  return { computeSource, computeRoom, fillSourceForm, EXAMPLE_ROOM };
}
