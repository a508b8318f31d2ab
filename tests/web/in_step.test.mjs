// The picture keeps the music's time as the sound server hears it: the server's sink is
// recorded, the music found in the recording by its likeness to intro-render's rendering, and
// every frame's clock set beside the time of the music heard at the moment the frame was
// drawn. On a first start on either of the sound's paths, on a replay, and across a pause
// of the music (a background tab frozen, as a phone freezes it, and shown again, in
// Chromium; the audio context suspended, in Firefox), the clock stays at 0 until the music's first
// sample is heard, stands still while the music does, and is within 30 ms of it. A sound the
// browser holds back leaves the intro going on silently, its line saying so, and joins in step when
// a click lets it play. INTRO_WEB_PAUSE_SECONDS says how long the pause lasts.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {clock_offset, epoch_ms, first_sound, music_frame, record_sink} from './heard.mjs';
import {
    BROWSER,
    launch,
    missing,
    open_page,
    page_url,
    RENDER,
    run,
    temporary_folder
} from './lib.mjs';

const RATE = 48000;
const PAUSE_SECONDS = Number(process.env.INTRO_WEB_PAUSE_SECONDS || 3);
const LIMIT_MS = 30;
// How long the picture and the sound are watched after each start and pause.
const WATCHED_MS = 3000;

const absent =
    missing() || (process.env.PULSE_SERVER ? null : 'sound server (tests/web/run.sh starts one)');
let browser = null;
let temporary = null;
let sink = null;
let music = null;  // intro-render's left channel
// An eighth of the loudest of the music's first tenth of a second of sound, and the music's
// first frame that loud: where a recording reaches that level, the music has begun.
let level = 0;
let loud = 0;

before(async () => {
    if (absent) return;
    temporary = temporary_folder();
    const reference = join(temporary.folder, 'music.f32');
    const rendering = run(RENDER, ['--seconds', String(12 + PAUSE_SECONDS), '--out', reference]);
    sink = record_sink();
    browser = await launch();
    await rendering;
    const floats = new Float32Array(new Uint8Array(readFileSync(reference)).buffer);
    music = floats.filter((value, i) => i % 2 === 0);
    const begins = /** @type {number} */ (first_sound(music, 0, 0));
    for (let i = begins; i < begins + RATE / 10; i++)
        level = Math.max(level, Math.abs(music[i]) / 8);
    loud = /** @type {number} */ (first_sound(music, 0, level));
});

after(async () => {
    if (browser) await browser.close();
    if (sink) sink.stop();
    if (temporary) temporary.remove();
});

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every context the page makes is kept where the test reaches it; with `held` its contexts
// stay suspended until window.sound_allowed is set, as where a browser blocks sound.
function watch_contexts(held) {
    const Context = window.AudioContext;
    window.intro_contexts = [];
    window.sound_allowed = !held;
    window.AudioContext = class extends Context {
        constructor(options) {
            super(options);
            window.intro_contexts.push(this);
            if (!window.sound_allowed) this.suspend();
        }
        resume() { return window.sound_allowed ? super.resume() : Promise.resolve(); }
    };
}

async function heard(page) {
    await page.waitForFunction(
        async () => (await intro_page.fetch_stats()).music_heard_ms !== null,
        {timeout: 20000, polling: 50});
}

// The frames drawn, on this process's clock: when and at which time of the intro.
async function frames(page, offset) {
    const {origin, times, clock} = await page.evaluate(() => ({
                                                           origin: performance.timeOrigin,
                                                           times: intro_page.stats.frame_times,
                                                           clock: intro_page.stats.frame_clock
                                                       }));
    return times.map((time, k) => ({ms: origin + time - offset, clock: clock[k]}));
}

// The recording frame less the music's frame, as the recording holds the music around `ms`,
// searched within `span` seconds of the music's frame `guess`.
function music_offset(ms, guess, span) {
    const recorded = sink.left();
    const at = sink.frame_at(ms);
    const found = music_frame(recorded, music, at, guess - span * RATE, guess + span * RATE);
    assert.notEqual(
        found, null, `the music was not heard ${((ms - epoch_ms()) / 1000).toFixed(1)} s from now`);
    return at - /** @type {number} */ (found);
}

// How far the picture's clock is from the music heard, in ms (ahead if positive), over the
// frames drawn from `from_ms` to `to_ms`, while the recording holds the music at `offset`.
function lags(drawn, offset, from_ms, to_ms) {
    return drawn.filter(({ms}) => ms >= from_ms && ms <= to_ms).map(({ms, clock}) => {
        const heard = Math.max(0, (sink.frame_at(ms) - offset) / RATE);
        return 1000 * (clock - heard);
    });
}

function check(t, what, found) {
    const worst = found.reduce((a, b) => (Math.abs(b) > Math.abs(a) ? b : a), 0);
    t.diagnostic(
        `${BROWSER}, ${what}: ${found.length} frames, the picture at most ` +
        `${worst.toFixed(1)} ms from the music heard`);
    assert.ok(found.length > 30, `${what}: only ${found.length} frames`);
    assert.ok(
        Math.abs(worst) <= LIMIT_MS, `${what}: the picture ${worst.toFixed(1)} ms from the music`);
}

// Starts the intro and follows it from its click: the frames within 30 ms of the music
// heard, from before its first sample on.
async function start_in_step(t, page, what, start) {
    const clicked = epoch_ms();
    await start();
    await heard(page);
    await wait(WATCHED_MS);
    const recorded = sink.left();
    const first = first_sound(recorded, sink.frame_at(clicked), level);
    assert.notEqual(first, null, `${what}: no sound reached the server`);
    // Where the music's first loud sound was heard, then the music a second on.
    const offset = music_offset(sink.ms_of(first) + 1000, loud + RATE, 0.25);
    const drawn = await frames(page, await clock_offset(page));
    check(t, what, lags(drawn, offset, clicked, epoch_ms() - 100));
    return offset;
}

const CASES = [
    {what: 'a first start on the worklet path', query: ''},
    {what: 'a first start on the main-thread path', query: '?main-thread-sound'},
    {what: 'a replay', query: '', replay: true},
    {what: `a pause of ${PAUSE_SECONDS} s`, query: '', pause: true},
];

for (const {what, query, replay, pause} of CASES) {
    test(
        `the picture keeps the music's time heard: ${what}`,
        {skip: absent ? `no ${absent}` : false, timeout: 90000 + 1000 * PAUSE_SECONDS},
        async (t) => {
            const {page, printed} =
                await open_page(browser, page_url() + query, null, [watch_contexts, false]);
            // A page left playing would be heard in the next test.
            t.after(() => page.close());
            const click = () => page.mouse.click(300, 300);
            if (replay) {
                await click();
                await heard(page);
                await wait(1500);
                await page.keyboard.press('Escape');
                await page.waitForFunction(() => intro_page.state === 'ended');
                await wait(500);  // the first start's sound gone
            }
            const offset = await start_in_step(
                t, page, what, replay ? () => page.keyboard.press('Space') : click);
            if (pause) {
                const paused = epoch_ms();
                if (BROWSER === 'chromium') {
                    // A tab in the background, frozen, then woken and shown again.
                    const other = await browser.newPage();
                    await other.bringToFront();
                    const session = await page.createCDPSession();
                    await session.send('Page.setWebLifecycleState', {state: 'frozen'});
                    await wait(1000 * PAUSE_SECONDS);
                    await session.send('Page.setWebLifecycleState', {state: 'active'});
                    await page.bringToFront();
                    await other.close();
                } else {
                    await page.evaluate(() => window.intro_contexts.at(-1)?.suspend());
                    await wait(1000 * PAUSE_SECONDS);
                    await page.evaluate(() => window.intro_contexts.at(-1)?.resume());
                }
                const resumed = epoch_ms();
                await wait(WATCHED_MS);
                const drawn = await frames(page, await clock_offset(page));
                // The music goes on where it stopped, and the picture with it.
                const last = drawn[drawn.length - 1];
                const after =
                    music_offset(last.ms - 1000, Math.round((last.clock - 1) * RATE), 0.5);
                t.diagnostic(`the music stood still for ${((after - offset) / RATE).toFixed(2)} s`);
                check(
                    t, `${what}, before it`,
                    lags(drawn, offset, paused - WATCHED_MS, paused - 100));
                check(t, `${what}, after it`, lags(drawn, after, resumed, epoch_ms() - 100));
            }
            assert.deepEqual(printed, []);
        });
}

test(
    'a sound held back leaves the intro silent, saying so, and joins in step when let',
    {skip: absent ? `no ${absent}` : false, timeout: 90000}, async (t) => {
        const {page, printed} = await open_page(browser, page_url(), null, [watch_contexts, true]);
        t.after(() => page.close());
        const line = () => page.$eval('#line', (element) => element.textContent);
        await page.mouse.click(300, 300);
        await page.waitForFunction(() => intro_page.state === 'running');
        // A second on, the line says why there is no sound and how to get it, and the intro
        // goes on at the page's pace.
        await page.waitForFunction(
            () => document.getElementById('line')?.textContent !== '', {timeout: 5000});
        assert.match(
            await line(), /^No sound: the browser has held it back\. Click .* to try again\.$/);
        await wait(WATCHED_MS);
        const offset = await clock_offset(page);
        const silent = await frames(page, offset);
        const silent_ms =
            (await page.evaluate(async () => (await intro_page.fetch_stats()).silent_ms ?? 0)) +
            (await page.evaluate(() => performance.timeOrigin)) - offset;
        const went_on = silent.filter(({ms}) => ms >= silent_ms);
        const first = went_on[0];
        const last = went_on[went_on.length - 1];
        const pace = (last.clock - first.clock) / ((last.ms - first.ms) / 1000);
        t.diagnostic(
            `${BROWSER}: silent from ${first.clock.toFixed(3)} s of the intro, at ` +
            `${pace.toFixed(3)} s a second`);
        assert.ok(Math.abs(pace - 1) < 0.02, `the silent intro goes on at ${pace} s a second`);

        // Let, a click plays the sound, in step from its first sample.
        await page.evaluate(() => {
            window.sound_allowed = true;
        });
        const clicked = epoch_ms();
        await page.mouse.click(300, 300);
        await page.waitForFunction(
            async () => (await intro_page.fetch_stats()).joined_ms !== null, {timeout: 10000});
        assert.equal(await line(), '');
        await wait(WATCHED_MS);
        const drawn = await frames(page, await clock_offset(page));
        const end = drawn[drawn.length - 1];
        const joined = music_offset(end.ms - 1000, Math.round((end.clock - 1) * RATE), 0.5);
        const recorded = sink.left();
        const sound = sink.ms_of(first_sound(recorded, sink.frame_at(clicked), level));
        check(t, 'a sound that joins in', lags(drawn, joined, sound, epoch_ms() - 100));
        assert.deepEqual(printed, []);
    });
