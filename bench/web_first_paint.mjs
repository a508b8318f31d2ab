// @ts-check
// How soon the page paints its first scene after navigation, in the browser the tests use
// (Chromium headless, or Firefox ESR with INTRO_WEB_BROWSER=firefox), loaded as they load it:
// a new tab of one browser, the page from disk. For each of LOADS loads it prints when the
// page got where, in ms from navigation start, and then the median and the worst of each
// phase. A benchmark, not a test: it prints, and asserts nothing. bench/web_first_paint.sh runs
// it in both browsers:
//     node bench/web_first_paint.mjs [LOADS [PAGE...]]
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
process.env.INTRO_WEB_PAGE ||= join(root, 'build/web/intro.html');
const {BROWSER, launch} = await import(join(root, 'tests/web/lib.mjs'));

const loads = Number(process.argv[2] || 10);
// Several pages are loaded in turn, for a comparison within one run, after a page that only
// changes its line in its first frame: what any page costs in this browser.
const folder = mkdtempSync(join(tmpdir(), 'first-paint-'));
const blank = join(folder, 'blank.html');
writeFileSync(blank, `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<canvas id="picture" width="1024" height="768"></canvas><div id="line">Loading</div><script>
const intro_page = {stats: {}};
addEventListener('DOMContentLoaded', () => requestAnimationFrame(() => {
    intro_page.stats.loaded_ms = performance.now();
    document.getElementById('line').textContent = 'Shown';
}));
</script></body></html>`);
const pages =
    [blank, ...(process.argv.length > 3 ? process.argv.slice(3) : [process.env.INTRO_WEB_PAGE])];

// Run in the page before its own scripts: marks of when it gets where, from what it calls.
function hooks() {
    /** @type {Record<string, number>} */
    const marks = {};
    /** @type {any} */ (window).first_paint_marks = marks;
    const mark = (name) => {
        if (!(name in marks)) marks[name] = performance.now();
    };
    // The intro's module is instantiated with its imports, from its bytes or once compiled.
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = /** @type {any} */ (function(...args) {
        mark('wasm instantiate called');
        return /** @type {Promise<any>} */ (instantiate.apply(this, /** @type {any} */ (args)))
            .then((result) => {
                mark('wasm instantiated');
                return result;
            });
    });
    // The page compiles the intro's module, and the worklet's when it makes its sound ready.
    const compile = WebAssembly.compile;
    WebAssembly.compile = function(...args) {
        const what = /make_ready/.test(String(new Error().stack)) ? 'worklet wasm' : 'intro wasm';
        mark(`${what} compile called`);
        return compile.apply(this, /** @type {any} */ (args)).then((result) => {
            mark(`${what} compiled`);
            return result;
        });
    };
    const frame = window.requestAnimationFrame;
    window.requestAnimationFrame = function(callback) {
        mark('first frame asked');
        return frame.call(window, callback);
    };
    const append = Element.prototype.append;
    Element.prototype.append = function(...nodes) {
        const script = nodes.length === 1 && nodes[0] instanceof HTMLScriptElement;
        if (script) mark('intro script start');
        append.apply(this, nodes);
        if (script) mark('intro script run');
    };
    const get_context = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = /** @type {any} */ (function(...args) {
        const gl = args[0] !== '2d';
        if (gl) mark('GL context asked');
        const context = get_context.apply(this, /** @type {any} */ (args));
        if (gl) mark('GL context made');
        return context;
    });
    // The GL work of the start-up: its first texture, its first drawing, its last drawing of
    // the still; and the still's copy into a 2D canvas.
    const gl = WebGLRenderingContext.prototype;
    for (const [name, first] of [
             ['getSupportedExtensions', 'extensions asked'], ['createShader', 'shader made'],
             ['compileShader', 'shader compile'], ['getUniformLocation', 'shader linked'],
             ['texImage2D', 'first texture'], ['drawArrays', 'first drawing'],
             ['drawElements', 'first drawing']]) {
        const original = gl[name];
        gl[name] = function(...args) {
            mark(first);
            return original.apply(this, args);
        };
    }
    const draw_image = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = /** @type {any} */ (function(...args) {
        mark('still copy start');
        draw_image.apply(this, /** @type {any} */ (args));
        mark('still copied');
    });
    // The page's own script, the one without a type, starts once the parser has added it.
    new MutationObserver((records, observer) => {
        for (const record of records)
            for (const node of record.addedNodes)
                if (node instanceof HTMLScriptElement && !node.type &&
                    !('page script start' in marks)) {
                    mark('page script start');
                    observer.disconnect();
                }
    }).observe(document, {childList: true, subtree: true});
    document.addEventListener('DOMContentLoaded', () => {
        mark('HTML parsed');
        // The line changes from "Loading" once the still is shown; the frame that follows
        // paints it, and a task queued in its frame callback runs after the paint.
        const line = /** @type {HTMLElement} */ (document.getElementById('line'));
        const loading = line.textContent;
        new MutationObserver(() => {
            if (line.textContent === loading || 'still shown' in marks) return;
            mark('still shown');
            frame.call(window, () => {
                mark('frame begun');
                setTimeout(() => mark('painted'), 0);
                frame.call(window, () => mark('next frame begun'));
            });
        }).observe(line, {childList: true, characterData: true, subtree: true});
    });
}

const PHASES = [
    'page script start',   'HTML parsed',
    'first frame asked',   'intro wasm compile called',
    'intro script start',  'intro script run',
    'intro wasm compiled', 'wasm instantiate called',
    'wasm instantiated',   'GL context asked',
    'GL context made',     'extensions asked',
    'shader made',         'shader compile',
    'shader linked',       'first texture',
    'first drawing',       'still copy start',
    'still copied',        'still composed',
    'still shown',         'worklet wasm compile called',
    'frame begun',         'painted',
    'next frame begun',    'worklet wasm compiled'
];

const browser = await launch();
/** @type {Record<string, number>[][]} */
const runs = pages.map(() => []);
/** @type {string[]} */
const failures = [];
for (let i = 0; i < loads; i++) {
    for (const [k, path] of pages.entries()) {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(hooks);
        await page.bringToFront();
        await page.goto(pathToFileURL(path).href);
        const painted = await page
                            .waitForFunction(
                                () => 'painted' in /** @type {any} */ (window).first_paint_marks,
                                {timeout: 20000})
                            .then(() => true, () => false);
        // The worklet's module is compiled soon after, wherever it is started.
        if (painted) await new Promise((resolve) => setTimeout(resolve, 300));
        const marks = await Promise.race([
            page.evaluate(() => {
                const navigation = /** @type {PerformanceNavigationTiming} */ (
                    performance.getEntriesByType('navigation')[0]);
                return {
                    'response end': navigation.responseEnd,
                    'first contentful paint':
                        performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
                    ...(/** @type {any} */ (window).first_paint_marks),
                    'still composed':
                        typeof intro_page === 'undefined' ? undefined : intro_page.stats.loaded_ms,
                };
            }),
            new Promise((resolve) => setTimeout(() => resolve({}), 5000)),
        ]);
        runs[k].push(marks);
        if (!painted) {
            const reached = Object.entries(marks).filter(([, ms]) => ms !== undefined);
            const last = reached.sort((a, b) => a[1] - b[1]).at(-1);
            failures.push(
                `load ${i + 1} of ${path} did not paint within 20 s` +
                (last ? `; its last mark: ${last[0]} at ${last[1].toFixed(1)} ms` :
                        '; its page did not answer'));
        }
        await page.close();
    }
}
await browser.close();
rmSync(folder, {recursive: true, force: true});

const names = ['response end', 'first contentful paint', ...PHASES];
// What the page itself takes, whatever the browser took to start it.
for (const run of runs.flat())
    if (run['painted'] !== undefined && run['page script start'] !== undefined)
        run['painted after script start'] = run['painted'] - run['page script start'];
names.push('painted after script start');
const f = (value) => (value === undefined ? '-' : value.toFixed(1)).padStart(7);
const sorted = (values) => values.filter((value) => value !== undefined).sort((a, b) => a - b);
for (const [k, path] of pages.entries()) {
    const what = path === blank ? 'a blank page' : path;
    console.log(
        `${BROWSER}, ${loads} loads of ${what} (the first in a fresh browser), ms from ` +
        'navigation start');
    console.log(
        `${'phase'.padEnd(28)}${runs[k].map((_, i) => `${i + 1}`.padStart(7)).join('')}` +
        `${'median'.padStart(8)}${'worst'.padStart(8)}${'worst 2+'.padStart(9)}`);
    for (const name of names) {
        const values = runs[k].map((run) => run[name]);
        if (values.every((value) => value === undefined)) continue;
        const known = sorted(values);
        const later = sorted(values.slice(1));
        console.log(
            `${name.padEnd(28)}${values.map(f).join('')} ` +
            `${f(known[Math.floor(known.length / 2)])} ${f(known.at(-1))}  ${f(later.at(-1))}`);
    }
}
for (const failure of failures) console.log(failure);
