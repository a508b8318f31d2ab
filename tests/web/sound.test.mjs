// The music in the browser is intro-render's: the page records the first 20 s of the sound
// its audio worklet hands to Web Audio after a click, and every sample is the same float as
// intro-render's rendering of the built-in module. Played on to 60 s, no block of the audio
// callback comes late or goes missing, the browser's output never runs dry where it counts
// that, and the picture follows the music (the scroller has
// started once the song has reached order position 2, at 9.5 s). The way without a worklet,
// for pages that are no secure context, plays the same samples for the first 20 s.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {RENDER, count_lit_pixels, launch, missing, open_page, page_url, run,
        temporary_folder} from './lib.mjs';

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

async function reference_samples() {
    const reference = join(temporary.folder, 'music.f32');
    await run(RENDER, ['--seconds', String(RECORDED_SECONDS), '--out', reference]);
    return new Uint32Array(new Uint8Array(readFileSync(reference)).buffer);
}

// The page's recording, once complete, as the bits of its floats.
async function recording(page, floats) {
    await page.waitForFunction((count) => intro_page.recorded === count,
                               {timeout: 60000, polling: 500}, floats);
    const parts = [];
    const PART = 1 << 20;
    for (let first = 0; first < floats; first += PART) {
        const encoded = await page.evaluate((from, count) => intro_page.recording_part(from, count),
                                            first, PART);
        parts.push(Buffer.from(encoded, 'base64'));
    }
    return new Uint32Array(new Uint8Array(Buffer.concat(parts)).buffer);
}

function first_difference(recorded, expected) {
    assert.equal(recorded.length, expected.length);
    for (let i = 0; i < expected.length; i++)
        if (recorded[i] !== expected[i]) return `sample ${i >> 1} (${i & 1 ? 'right' : 'left'}) differs`;
    return null;
}

test('the page plays intro-render\'s samples without a dropout', {skip: absent ? `no ${absent}` : false,
                                                               timeout: 240000}, async (t) => {
    const expected = await reference_samples();
    const {page, printed} = await open_page(browser, `${page_url()}?record=${RECORDED_SECONDS}`);
    const box = await page.$eval('#picture', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.click(box.x + 512, box.y + 384);
    await page.waitForFunction(() => intro_page.state === 'running', {timeout: 10000});

    // The scroller runs along the bottom once the music has come to order position 2.
    await wait(12000);
    const lit = await count_lit_pixels(page, {x: box.x, y: box.y + 620, width: 1024, height: 148},
                                       300);
    assert.ok(lit > 1000, 'the scroller has not started: the picture does not follow the music');
    if (process.env.INTRO_WEB_SCREENSHOT) {
        await wait(9000); // 21 s in: the presents page and the scroller
        await page.screenshot({path: process.env.INTRO_WEB_SCREENSHOT,
                               clip: {x: box.x, y: box.y, width: 1024, height: 768}});
    }

    assert.equal(first_difference(await recording(page, expected.length), expected), null);
    t.diagnostic(`${expected.length / 2} frames, every sample the same as intro-render's`);

    await page.waitForFunction(async (frames) => (await intro_page.fetch_stats()).audio_frames >= frames,
                               {timeout: 120000, polling: 1000}, PLAYED_SECONDS * RATE);
    const stats = await page.evaluate(async () => intro_page.fetch_stats());
    t.diagnostic(`${stats.blocks} blocks in ${(stats.audio_frames / RATE).toFixed(1)} s of sound: ` +
                 `${stats.late_blocks} late, ${stats.missing_blocks} missing` +
                 (stats.underruns !== undefined ? `, ${stats.underruns} underruns of the output` : ''));
    assert.equal(stats.late_blocks, 0, 'blocks came late');
    assert.equal(stats.missing_blocks, 0, 'blocks went missing');
    if (stats.underruns !== undefined) assert.equal(stats.underruns, 0, 'the output ran dry');
    await page.close();
    assert.deepEqual(printed, []);
});

test('without an audio worklet the page plays the same samples', {skip: absent ? `no ${absent}` : false,
                                                                timeout: 120000}, async () => {
    const expected = await reference_samples();
    const {page, printed} = await open_page(browser,
                                            `${page_url()}?record=${RECORDED_SECONDS}&main-thread-sound`);
    await page.mouse.click(300, 300);
    await page.waitForFunction(() => intro_page.state === 'running', {timeout: 10000});
    // The counts first: handing the recording over holds up the page's thread for a moment,
    // which this way's blocks would feel.
    await page.waitForFunction((count) => intro_page.recorded === count,
                               {timeout: 60000, polling: 500}, expected.length);
    const stats = await page.evaluate(async () => intro_page.fetch_stats());
    assert.equal(stats.audio_path, 'main thread');
    assert.equal(stats.late_blocks + stats.missing_blocks, 0, 'blocks came late or went missing');
    assert.equal(first_difference(await recording(page, expected.length), expected), null);
    await page.close();
    // The browser's own word that this way is the old one is all it prints.
    assert.deepEqual(printed.filter((line) => !/ScriptProcessorNode is deprecated/.test(line)), []);
});
