// @ts-check
// The music in the browser is intro-render's: the page records the first 20 s of the sound
// its audio worklet hands to Web Audio after a click, and every sample is the same float as
// intro-render's rendering of the built-in module. Played on to 60 s, no block of the audio
// callback comes late or goes missing, the browser's output never runs dry where it counts
// that, and the picture follows the music (the scroller has
// started once the song has reached order position 2, at 9.5 s). The way without a worklet,
// for pages that are no secure context, plays the same samples for the first 20 s. On both
// paths the picture is handed each new order position within a frame of the moment the music
// heard reaches it on intro-render's timeline.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {
    count_lit_pixels,
    launch,
    missing,
    open_page,
    page_url,
    RENDER,
    run,
    temporary_folder
} from './lib.mjs';

const RATE = 48000;
const RECORDED_SECONDS = 20;
const PLAYED_SECONDS = 60;

const absent = missing();
let browser = null;
let temporary = null;

before(async () => {
    if (absent) return;
    temporary = temporary_folder();
    browser = await launch();
});

after(async () => {
    if (browser) await browser.close();
    if (temporary) temporary.remove();
});

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// intro-render's rendering of the recorded seconds, made once for both tests: its samples
// as the bits of their floats, and when the song reaches each new order position, in
// seconds (the trace has a line per tick, the tick's first frame and the order position
// first).
let native = null;
function native_render() {
    native ||= (async () => {
        const reference = join(temporary.folder, 'music.f32');
        const trace = join(temporary.folder, 'trace.tsv');
        await run(
            RENDER, ['--seconds', String(RECORDED_SECONDS), '--out', reference, '--trace', trace]);
        return {
            samples: new Uint32Array(new Uint8Array(readFileSync(reference)).buffer),
            switches: trace_switches(readFileSync(trace, 'utf8')),
        };
    })();
    return native;
}

function trace_switches(trace) {
    const switches = [];
    let position = 0;
    for (const line of trace.split('\n')) {
        const [frame, order] = line.split('\t').map(Number);
        if (!Number.isInteger(order) || order === position) continue;
        position = order;
        switches.push({position, time: frame / RATE});
    }
    return switches;
}

// How late the picture saw each of the music's order positions, in ms (early if negative).
async function switch_offsets(page) {
    // The last second's may not have been heard yet.
    const native = (await native_render()).switches.filter(({time}) => time < RECORDED_SECONDS - 1);
    const shown = (await page.evaluate(async () => intro_page.fetch_stats())).switches;
    const offsets = native.map(({position, time}, k) => {
        assert.equal(shown[k]?.position, position, `the picture missed order position ${position}`);
        return 1000 * (shown[k].heard - time);
    });
    return offsets;
}

// The offsets are those of frames: the picture takes the position heard when a frame is drawn.
function check_offsets(t, offsets, frame_ms) {
    t.diagnostic(
        `order positions shown ${offsets.map((ms) => ms.toFixed(1)).join(', ')} ms after ` +
        `the music heard reaches them (a frame: ${frame_ms.toFixed(1)} ms)`);
    for (const ms of offsets)
        assert.ok(
            ms > -frame_ms && ms < 2 * frame_ms,
            `an order position shown ${ms.toFixed(1)} ms late`);
}

async function frame_interval(page) {
    return page.evaluate(() => {
        const times = intro_page.stats.frame_times;
        return (times[times.length - 1] - times[0]) / (times.length - 1);
    });
}

// The page's recording, once complete, as the bits of its floats.
async function recording(page, floats) {
    await page.waitForFunction(
        (count) => intro_page.recorded === count, {timeout: 60000, polling: 500}, floats);
    const parts = [];
    const PART = 1 << 20;
    for (let first = 0; first < floats; first += PART) {
        const encoded = await page.evaluate(
            (from, count) => intro_page.recording_part(from, count), first, PART);
        parts.push(Buffer.from(encoded, 'base64'));
    }
    return new Uint32Array(new Uint8Array(Buffer.concat(parts)).buffer);
}

function first_difference(recorded, expected) {
    assert.equal(recorded.length, expected.length);
    for (let i = 0; i < expected.length; i++)
        if (recorded[i] !== expected[i])
            return `sample ${i >> 1} (${i & 1 ? 'right' : 'left'}) differs`;
    return null;
}

test(
    'the page plays intro-render\'s samples without a dropout',
    {skip: absent ? `no ${absent}` : false, timeout: 240000}, async (t) => {
        const expected = (await native_render()).samples;
        const {page, printed} =
            await open_page(browser, `${page_url()}?record=${RECORDED_SECONDS}`);
        const box = await page.$eval('#picture', (e) => e.getBoundingClientRect().toJSON());
        await page.mouse.click(box.x + 512, box.y + 384);
        await page.waitForFunction(() => intro_page.state === 'running', {timeout: 30000});

        // The scroller runs along the bottom once the music has come to order position 2.
        await wait(12000);
        const lit =
            await count_lit_pixels(page, {x: box.x, y: box.y + 620, width: 1024, height: 148}, 300);
        assert.ok(
            lit > 1000, 'the scroller has not started: the picture does not follow the music');
        if (process.env.INTRO_WEB_SCREENSHOT) {
            await wait(9000);  // 21 s in: the presents page and the scroller
            await page.screenshot({
                path: process.env.INTRO_WEB_SCREENSHOT,
                clip: {x: box.x, y: box.y, width: 1024, height: 768}
            });
        }

        assert.equal(first_difference(await recording(page, expected.length), expected), null);
        t.diagnostic(`${expected.length / 2} frames, every sample the same as intro-render's`);
        check_offsets(t, await switch_offsets(page), await frame_interval(page));

        await page.waitForFunction(
            async (frames) => (await intro_page.fetch_stats()).audio_frames >= frames,
            {timeout: 120000, polling: 1000}, PLAYED_SECONDS * RATE);
        const stats = await page.evaluate(async () => intro_page.fetch_stats());
        t.diagnostic(
            `${stats.blocks} blocks in ${(stats.audio_frames / RATE).toFixed(1)} s of sound: ` +
            `${stats.late_blocks} late, ${stats.missing_blocks} missing` +
            (stats.underruns !== undefined ? `, ${stats.underruns} underruns of the output` : ''));
        assert.equal(stats.late_blocks, 0, 'blocks came late');
        assert.equal(stats.missing_blocks, 0, 'blocks went missing');
        if (stats.underruns !== undefined) assert.equal(stats.underruns, 0, 'the output ran dry');
        await page.close();
        assert.deepEqual(printed, []);
    });

test(
    'without an audio worklet the page plays the same samples',
    {skip: absent ? `no ${absent}` : false, timeout: 120000}, async (t) => {
        const expected = (await native_render()).samples;
        const {page, printed} =
            await open_page(browser, `${page_url()}?record=${RECORDED_SECONDS}&main-thread-sound`);
        await page.mouse.click(300, 300);
        await page.waitForFunction(() => intro_page.state === 'running', {timeout: 30000});
        // The counts first: handing the recording over holds up the page's thread for a moment,
        // which this way's blocks would feel.
        await page.waitForFunction(
            (count) => intro_page.recorded === count, {timeout: 60000, polling: 500},
            expected.length);
        const stats = await page.evaluate(async () => intro_page.fetch_stats());
        assert.equal(stats.audio_path, 'main thread');
        assert.equal(
            stats.late_blocks + stats.missing_blocks, 0, 'blocks came late or went missing');
        assert.equal(first_difference(await recording(page, expected.length), expected), null);
        check_offsets(t, await switch_offsets(page), await frame_interval(page));
        await page.close();
        assert.deepEqual(printed, []);
    });
