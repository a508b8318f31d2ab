// @ts-check
// What the page costs in headless Chromium on its software renderer, beside the native
// engine: how soon it paints and shows its first scene, how soon after a click the first
// frame is drawn and the music heard, the time each frame takes (the scene's script alone, and
// script with its GL work finished), the frame rate the page holds, and the music's cost per second
// of audio in the page's WebAssembly beside intro-render's. A benchmark, not a test: it prints, and
// asserts nothing. Run it after bash scripts/web.sh --tests and the native build:
//     node tests/web/measure.mjs [SECONDS]
import {statSync} from 'node:fs';
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
process.env.INTRO_WEB_PAGE ||= join(root, 'build/web/intro.html');
process.env.INTRO_RENDER ||= join(root, 'build/test/bin/intro-render');
const {RENDER, launch, open_page, page_url, run} = await import('./lib.mjs');

const seconds = Number(process.argv[2] || 30);
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => percentile(values, 0.5);
function percentile(values, share) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

// Frames of the live page, skipping the first two seconds.
async function frames(browser, query) {
    const {page} = await open_page(browser, page_url() + query);
    const box = await page.$eval('#picture', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.click(box.x + 512, box.y + 384);
    await wait(1000 * seconds);
    const stats = await page.evaluate(
        () => ({ms: intro_page.stats.frame_ms, times: intro_page.stats.frame_times}));
    await page.close();
    const start = stats.times.findIndex((time) => time - stats.times[0] > 2000);
    const ms = stats.ms.slice(start);
    const times = stats.times.slice(start);
    const rate = (times.length - 1) / ((times[times.length - 1] - times[0]) / 1000);
    return {median: median(ms), p99: percentile(ms, 0.99), worst: Math.max(...ms), rate};
}

// The start, in ms: from the page's opening to its first paint and to the first scene's
// still; from the click to the first frame and to the music's first frame heard.
async function start_times(browser, query) {
    const {page} = await open_page(browser, page_url() + query);
    await wait(1000);
    const box = await page.$eval('#picture', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.click(box.x + 512, box.y + 384);
    await page.waitForFunction(
        async () => /** @type {number} */ ((await intro_page.fetch_stats()).music_heard_ms) > 0,
        {timeout: 10000});
    await wait(500);
    const times = await page.evaluate(async () => {
        // Every time is known once the music has been heard.
        const stats = /** @type {Known<PageStats & SoundStats>} */ (await intro_page.fetch_stats());
        return {
            painted: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
            shown: stats.loaded_ms,
            frame: stats.started_ms - stats.clicked_ms,
            heard: stats.music_heard_ms - stats.clicked_ms
        };
    });
    await page.close();
    return times;
}

// The worklet's engine on the page's own thread: milliseconds per second of audio, from the
// difference between rendering 60 s and 600 s in the worklet's 1024-frame blocks (the median
// of five), as the native figure below.
async function page_audio(browser) {
    const {page} = await open_page(browser, `${page_url()}?test`);
    const result = await page.evaluate(async () => {
        const bytes = Uint8Array.from(atob(INTRO_AUDIO_WASM), (c) => c.charCodeAt(0));
        const cost = async (audio_seconds) => {
            const {instance} = await WebAssembly.instantiate(bytes, {});
            const engine = /** @type {AudioEngine} */ (/** @type {unknown} */ (instance.exports));
            engine._initialize();
            engine.audio_start_up();
            const blocks = Math.round(audio_seconds * 48000 / 1024);
            const begun = performance.now();
            for (let i = 0; i < blocks; i++) engine.audio_render(1024);
            return performance.now() - begun;
        };
        const runs = [];
        for (let i = 0; i < 5; i++) runs.push((await cost(600)) - (await cost(60)));
        runs.sort((a, b) => a - b);
        return runs[2] / 540;
    });
    await page.close();
    return result;
}

// intro-render's user CPU time, which leaves out the kernel's time to store the file.
async function native_audio() {
    const out = '/dev/shm/intro-web-measure.f32';
    const cost = async (audio_seconds) => {
        const {stdout} = await run('bash', [
            '-c', '"$0" --seconds "$1" --out "$2" >/dev/null; times', RENDER, String(audio_seconds),
            out
        ]);
        const [minutes, seconds] = stdout.trim().split('\n')[1].split(' ')[0].split(/[ms]/);
        return 1000 * (60 * Number(minutes) + Number(seconds));
    };
    const runs = [];
    for (let i = 0; i < 5; i++) runs.push((await cost(600)) - (await cost(60)));
    await run('rm', ['-f', out]);
    runs.sort((a, b) => a - b);
    return runs[2] / 540;
}

const browser = await launch();
const starts = [await start_times(browser, ''), await start_times(browser, '?main-thread-sound')];
const script = await frames(browser, '');
const finished = await frames(browser, '?measure');
const web_audio = await page_audio(browser);
await browser.close();
const native = await native_audio();

const f = (value) => value.toFixed(2);
console.log(`page: ${statSync(process.env.INTRO_WEB_PAGE).size} bytes`);
for (const [path, times] of /** @type {[string, typeof starts[0]][]} */ (
         [['worklet', starts[0]], ['main thread', starts[1]]]))
    console.log(
        `start (${path}): painted at ${f(times.painted)} ms, first scene at ${f(times.shown)} ` +
        `ms; after the click the first frame at ${f(times.frame)} ms, music heard at ` +
        `${f(times.heard)} ms`);
console.log(
    `per frame, script only:     median ${f(script.median)} ms, 99th percentile ` +
    `${f(script.p99)} ms, worst ${f(script.worst)} ms, ${f(script.rate)} frames a second`);
console.log(
    `per frame, script and GL:   median ${f(finished.median)} ms, 99th percentile ` +
    `${f(finished.p99)} ms, worst ${f(finished.worst)} ms, ${f(finished.rate)} frames a second`);
console.log(
    `music per second of audio:  page ${web_audio.toFixed(3)} ms, intro-render ` +
    `${native.toFixed(3)} ms (${(web_audio / native).toFixed(2)} times)`);
