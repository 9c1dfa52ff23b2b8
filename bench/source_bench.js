// A point source of about 10,000 photon lines with an open last layer, in the page's core under
// node: 37 copies of Ra-226D (273 lines each) behind lead, its HVL and TVLs, and with a target.
// Usage: node bench/source_bench.js build/web-wasm/web/attenuation_core.js
'use strict';

const core = require(process.argv[2])();
const R = require('../web/request.js');

function best(request, runs) {
  let fastest = Infinity, result;
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    result = JSON.parse(core.source(request));
    fastest = Math.min(fastest, Number(process.hrtime.bigint() - start) / 1e6);
  }
  if (!result.ok) throw new Error(result.message);
  return fastest;
}

const nuclides = Array(37).fill('Ra-226D 1GBq').join('\n');
const base = Object.assign({}, R.SOURCE_BLANK, { nuclides, distance: '1m', layers: 'Pb' });
console.log('page core, 37 x Ra-226D (10101 lines), open lead: HVL and TVLs %s ms',
            best(base, 5).toFixed(0));
console.log('page core, the same with --target 2.5uSv/h: %s ms',
            best(Object.assign({}, base, { target: '2.5uSv/h' }), 5).toFixed(0));
