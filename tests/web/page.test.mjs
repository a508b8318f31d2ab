// @ts-check
// The page as a viewer meets it, from disk and from a web server on 127.0.0.1: its title and
// icon in the file itself, a "Loading" line painted before the intro is loaded, the first
// scene's still with the line saying how to start, the intro starting on a click, Space or
// Enter with its music and on no other key, the picture enlarged by whole factors of device
// pixels or scaled down whole, F11's full screen filling the height at 4:3 with every picture
// pixel the same size (whole blocks, only the remainder smoothed), Escape leaving
// full screen and otherwise ending the intro, F11 the browser's after the end and a start
// again from the first frame; on a phone, taps and controls that leave the picture free; and
// nothing printed.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {after, before, describe, test} from 'node:test';

import {
    analyse_screenshot,
    BROWSER,
    count_lit_pixels,
    launch,
    missing,
    open_page,
    PAGE,
    page_url,
    serve_page
} from './lib.mjs';

// The release's window title, as the headless checks built with it print it.
const TITLE = execFileSync(/** @type {string} */ (process.env.INTRO_CHECK), ['title'], {
                  encoding: 'utf8'
              }).replace(/\n$/, '');
const START = /^Click or press Space to start/;
const ENDED = 'The intro has ended. Click or press Space to watch it again.';
const TAP_ENDED = 'The intro has ended. Tap to watch it again.';

const absent = missing();
let browser = null;
let server = null;

before(async () => {
    if (absent) return;
    browser = await launch();
    server = await serve_page();
});

after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
});

const line = (page) => page.$eval('#line', (element) => element.textContent);
// The size of the canvas that shows the picture: the picture's own, or in full screen the
// one it is enlarged into before the remainder is smoothed.
const canvas_size = (page) => page.evaluate(() => {
    const box = /** @type {HTMLElement} */ (
                    document.getElementById('enlarged') || document.getElementById('picture'))
                    .getBoundingClientRect();
    return [box.width, box.height];
});
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How many pixels of a screenshot's rectangle are not black.
const lit_pixels = (page, clip) => count_lit_pixels(page, clip, 60);

async function sound_blocks(page) {
    return page.evaluate(async () => (await intro_page.fetch_stats()).blocks);
}

for (const [where, url] of /** @type {[string, () => string][]} */ (
         [['from disk', () => page_url()], ['over HTTP', () => server.url]])) {
    describe(`the page ${where}`, {skip: absent ? `no ${absent}` : false}, () => {
        test('shows the first scene and how to start, then plays on a click', async () => {
            const {page, printed} = await open_page(browser, url());
            assert.equal(await page.title(), TITLE);
            assert.equal(await page.evaluate(() => intro_page.state), 'waiting');
            // The "Loading" line was painted before the intro was loaded.
            const painted = await page.evaluate(
                () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime);
            const loaded =
                /** @type {number} */ (await page.evaluate(() => intro_page.stats.loaded_ms));
            if (painted !== undefined)
                assert.ok(painted < loaded, `first paint at ${painted} ms, loaded at ${loaded} ms`);
            assert.match(await line(page), START);
            assert.deepEqual(await canvas_size(page), [1024, 768]);
            // The still: the welcome page typed out on the right of the picture.
            const box = await page.$eval('#picture', (e) => e.getBoundingClientRect().toJSON());
            const page_band = {x: box.x + 560, y: box.y + 340, width: 400, height: 100};
            assert.ok((await lit_pixels(page, page_band)) > 500, 'no welcome page in the still');
            assert.equal(await sound_blocks(page), 0);

            await page.mouse.click(box.x + 512, box.y + 384);
            await page.waitForFunction(() => intro_page.state === 'running', {timeout: 10000});
            assert.equal(await line(page), '');
            await page.waitForFunction(() => intro_page.stats.frames > 30, {timeout: 20000});
            await wait(1000);
            const stats = await page.evaluate(async () => intro_page.fetch_stats());
            assert.equal(stats.audio_path, 'worklet');
            assert.ok(stats.blocks > 0, 'no sound was rendered');
            await page.close();
            assert.deepEqual(printed, []);
        });
    });
}

describe('the keys and the canvas size', {skip: absent ? `no ${absent}` : false}, () => {
    test('the file itself holds the title and an icon, before any script', () => {
        const head = readFileSync(PAGE, 'utf8').split('<script')[0];
        assert.ok(head.includes(`<title>${TITLE}</title>`), 'no title in the file');
        assert.match(head, /<link rel="icon" type="image\/png" href="data:image\/png;base64,/);
    });

    test('only a click, Space or Enter start the intro', async () => {
        const {page, printed} = await open_page(browser, page_url());
        for (const key of /** @type {import('puppeteer-core').KeyInput[]} */ (
                 ['Escape', 'Tab', 'Shift', 'Control', 'a']))
            await page.keyboard.press(key);
        await wait(300);
        assert.equal(await page.evaluate(() => intro_page.state), 'waiting');
        await page.keyboard.press('Space');
        await page.waitForFunction(() => intro_page.state === 'running', {timeout: 10000});
        await page.close();
        assert.deepEqual(printed, []);
    });

    test('a large window enlarges every picture pixel to a whole block', async () => {
        // 1600 x 1200 at a device pixel ratio of 2 hold three times 1024 x 768 device pixels.
        const {page, printed} =
            await open_page(browser, page_url(), {width: 1600, height: 1200, deviceScaleFactor: 2});
        // The line over the picture has smoothed letters of its own.
        await page.$eval('#line', (e) => {
            /** @type {HTMLElement} */ (e).style.visibility = 'hidden';
        });
        assert.deepEqual(await canvas_size(page), [1536, 1152]);
        const box = await page.$eval('#picture', (e) => e.getBoundingClientRect().toJSON());
        const shot = await page.screenshot({clip: box, encoding: 'base64', type: 'png'});
        const blocks = await analyse_screenshot(page, shot, (bytes, width, height) => {
            const pixels = new Uint32Array(bytes.buffer);
            // Every change of colour along a row or a column falls on a block's edge.
            let astray = 0;
            for (let y = 0; y < height; y++)
                for (let x = 1; x < width; x++) {
                    const i = y * width + x;
                    if (pixels[i] !== pixels[i - 1] && x % 3 !== 0) astray++;
                    if (y > 0 && pixels[i] !== pixels[i - width] && y % 3 !== 0) astray++;
                }
            return {width, height, astray};
        });
        assert.deepEqual(blocks, {width: 3072, height: 2304, astray: 0});
        await page.close();
        assert.deepEqual(printed, []);
    });

    test('full screen enlarges by whole blocks and smooths only the remainder', async () => {
        const {page, printed} =
            await open_page(browser, page_url(), {width: 1400, height: 1000, deviceScaleFactor: 2});
        await page.$eval('#line', (e) => {
            /** @type {HTMLElement} */ (e).style.visibility = 'hidden';
        });
        await page.keyboard.press('F11');
        await page.waitForFunction(
            () => document.getElementById('enlarged') !== null, {timeout: 5000});
        const fitted = await page.evaluate(() => {
            const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('enlarged'));
            const box = canvas.getBoundingClientRect();
            const ratio = devicePixelRatio;
            // The still enlarged by the whole factor: every colour change on a block's edge.
            const whole = canvas.width / 1024;
            const {data} = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'))
                               .getImageData(0, 0, canvas.width, canvas.height);
            const pixels = new Uint32Array(data.buffer);
            let edges = 0;
            let astray = 0;
            for (let y = 0; y < canvas.height; y++)
                for (let x = 1; x < canvas.width; x++) {
                    const i = y * canvas.width + x;
                    const across = pixels[i] !== pixels[i - 1];
                    const down = y > 0 && pixels[i] !== pixels[i - canvas.width];
                    if (across) edges++;
                    if ((across && x % whole !== 0) || (down && y % whole !== 0)) astray++;
                }
            // Then a pattern in its place: a white picture column in every eighth one over
            // the top half, a white picture row in every eighth one over the bottom half.
            const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
            context.fillStyle = '#000';
            context.fillRect(0, 0, canvas.width, canvas.height);
            context.fillStyle = '#fff';
            for (let c = 4; c < 1024; c += 8) context.fillRect(c * whole, 0, whole, 384 * whole);
            for (let r = 388; r < 768; r += 8) context.fillRect(0, r * whole, canvas.width, whole);
            return {
                whole,
                edges,
                astray,
                left: box.left * ratio,
                top: box.top * ratio,
                scale: (box.height * ratio) / 768
            };
        });
        assert.ok(fitted.edges > 0, 'no still in full screen');
        assert.equal(fitted.astray, 0, `the still is not made of ${fitted.whole}-pixel blocks`);
        assert.equal(fitted.whole, Math.floor(fitted.scale));
        const shot = await page.screenshot({encoding: 'base64', type: 'png'});
        // How much white each line of the pattern spreads over, in device pixels, across a
        // row through the columns and a column through the rows, and how many pixels it
        // touches.
        const spans = await analyse_screenshot(page, shot, (bytes, width, height, fitted) => {
            const {left, top, scale} = fitted;
            const measure = (at, first, last) => {
                const found = [];
                for (let line = first; line < last; line += 8) {
                    let mass = 0;
                    let touched = 0;
                    const end = Math.ceil((line + 4) * scale);
                    for (let p = Math.ceil((line - 4) * scale); p < end; p++) {
                        const value = at(p);
                        mass += value / 255;
                        if (value > 0) touched++;
                    }
                    found.push({mass, touched});
                }
                return found;
            };
            const row = Math.round(top + 192 * scale);
            const column = Math.round(left + 512 * scale);
            const x0 = Math.round(left);
            const y0 = Math.round(top);
            const across = measure((p) => bytes[4 * (row * width + x0 + p)], 4, 1020);
            const down = measure((p) => bytes[4 * ((y0 + p) * width + column)], 388, 764);
            return [...across, ...down];
        }, fitted);
        // Each line is as wide as the scale says, within what smoothing spreads it over,
        // and none is drawn one device pixel wider than another, as rounding to whole pixels
        // without smoothing would draw it.
        const {scale} = fitted;
        const masses = spans.map((s) => s.mass);
        const touched = spans.map((s) => s.touched);
        const low = Math.min(...masses);
        const high = Math.max(...masses);
        const figures = `lines ${low.toFixed(2)} to ${high.toFixed(2)} pixels wide at a scale ` +
            `of ${scale.toFixed(3)}, touching ${Math.min(...touched)} to ` +
            `${Math.max(...touched)} pixels`;
        assert.ok(scale - low < 0.3 && high - scale < 0.3 && high / low < 1.5, figures);
        assert.ok(
            Math.min(...touched) >= Math.floor(scale) &&
                Math.max(...touched) <= Math.ceil(scale) + 1,
            figures);
        await page.close();
        assert.deepEqual(printed, []);
    });

    test('a small window shows the picture scaled down whole', async () => {
        const {page, printed} = await open_page(browser, page_url(), {width: 800, height: 700});
        assert.deepEqual(await canvas_size(page), [800, 600]);
        assert.equal(
            await page.$eval('#picture', (e) => getComputedStyle(e).imageRendering), 'pixelated');
        await page.close();
        assert.deepEqual(printed, []);
    });

    test('a tab hidden and shown again goes on, the music at its own pace', async () => {
        const {page, printed} = await open_page(browser, page_url());
        await page.mouse.click(300, 300);
        await page.waitForFunction(() => intro_page.stats.frames > 30, {timeout: 20000});
        const other = await browser.newPage();
        await other.bringToFront();
        await page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 5000});
        const before = await page.evaluate(
            async () => ({...(await intro_page.fetch_stats()), now: performance.now()}));
        await wait(3000);
        const hidden = await page.evaluate(
            async () => ({...(await intro_page.fetch_stats()), now: performance.now()}));
        await page.bringToFront();
        await other.close();
        await page.waitForFunction(
            (frames) => intro_page.stats.frames > frames + 30, {timeout: 10000}, hidden.frames);
        // No frames while hidden; the music played on meanwhile, in step with the clock.
        assert.ok(
            hidden.frames - before.frames <= 2, `${hidden.frames - before.frames} frames hidden`);
        const played = (hidden.audio_frames - before.audio_frames) / 48000;
        const elapsed = (hidden.now - before.now) / 1000;
        assert.ok(Math.abs(played - elapsed) < 0.5, `${played} s of music in ${elapsed} s`);
        assert.equal(await page.evaluate(() => intro_page.state), 'running');
        await page.close();
        assert.deepEqual(printed, []);
    });

    test(
        'F11 toggles full screen, Escape leaves it and ends the intro, which starts again',
        async () => {
            const {page, printed} = await open_page(browser, page_url());
            await page.keyboard.press('Enter');
            await page.waitForFunction(() => intro_page.state === 'running', {timeout: 10000});

            await page.keyboard.press('F11');
            await page.waitForFunction(
                () => document.fullscreenElement?.id === 'screen', {timeout: 5000});
            // The picture is fitted once the change of mode has been announced.
            await page
                .waitForFunction(
                    () => document.getElementById('enlarged') !== null, {timeout: 5000})
                .catch(() => {});
            const [width, height] = await canvas_size(page);
            const screen = await page.evaluate(() => [innerWidth, innerHeight]);
            // The height filled at 4:3 (the width, on a narrower screen), from a canvas enlarged by
            // the whole factor that fits.
            const filled = Math.min(screen[1], (screen[0] * 3) / 4);
            assert.ok(Math.abs(width * 3 - height * 4) < 2, `${width} x ${height} is not 4:3`);
            assert.ok(
                Math.abs(height - filled) < 1, `${width} x ${height} does not fill ${screen}`);
            const whole = Math.floor(filled / 768);
            assert.deepEqual(
                await page.$eval(
                    '#enlarged',
                    (e) => [
                        /** @type {HTMLCanvasElement} */ (e).width,
                        /** @type {HTMLCanvasElement} */ (e).height]),
                [1024 * whole, 768 * whole]);
            await page.keyboard.press('F11');
            await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});
            assert.equal(await page.evaluate(() => intro_page.state), 'running');

            await page.keyboard.press('F11');
            await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
            await page.keyboard.press('Escape');
            await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});
            await wait(300);
            assert.equal(await page.evaluate(() => intro_page.state), 'running');

            assert.equal(await page.evaluate(() => intro_page.sound), 'running');
            await page.keyboard.press('Escape');
            assert.equal(await page.evaluate(() => intro_page.state), 'ended');
            assert.equal(await line(page), ENDED);
            // The music has stopped and no frame is drawn any more.
            assert.equal(await page.evaluate(() => intro_page.sound), 'off');
            const frames = await page.evaluate(() => intro_page.stats.frames);
            await wait(500);
            assert.equal(await page.evaluate(() => intro_page.stats.frames), frames);

            // F11 is the browser's again; Space starts the intro from its first frame, with music.
            await page.evaluate(() => addEventListener('keydown', (event) => {
                                    window.f11_taken = event.defaultPrevented;
                                }, {once: true}));
            await page.keyboard.press('F11');
            assert.equal(await page.evaluate(() => window.f11_taken), false);
            await page.keyboard.press('Space');
            await page.waitForFunction(() => intro_page.state === 'running', {timeout: 10000});
            await page.waitForFunction(
                async () => (await intro_page.fetch_stats()).blocks > 0, {timeout: 10000});
            // fetch_stats has put the sound's measurements among the page's.
            const again = /** @type {SoundStats['switches']} */ (
                await page.evaluate(() => intro_page.stats.switches));
            assert.deepEqual(
                again.map((s) => s.position), [], 'the song did not start from its start');
            await page.close();
            assert.deepEqual(printed, []);
        });
});

describe(
    'on a phone',
    {skip: absent ? `no ${absent}` :
         BROWSER === 'firefox' ? 'Chromium emulates phones' :
                                 false},
    () => {
        const box_of = (page, selector) =>
            page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());
        const overlap = (a, b) => a.width > 0 && a.height > 0 && a.left < b.right &&
            b.left < a.right && a.top < b.bottom && b.top < a.bottom;

        for (const [held, width, height] of /** @type {[string, number, number][]} */ (
                 [['upright', 390, 844], ['sideways', 844, 390]])) {
            test(
                `held ${held}, a tap starts it and the controls leave the picture free`,
                async () => {
                    const {page, printed} = await open_page(browser, page_url(), {
                        width,
                        height,
                        deviceScaleFactor: 3,
                        isMobile: true,
                        hasTouch: true,
                        isLandscape: width > height,
                    });
                    assert.equal(await line(page), 'Tap to start');
                    const picture = await box_of(page, '#picture');
                    const full_screen = await box_of(page, '#full-screen');
                    assert.ok(full_screen.width > 0, 'no full-screen control');
                    assert.ok(
                        !overlap(await box_of(page, '#line'), picture),
                        'the hint covers the picture');
                    assert.ok(!overlap(full_screen, picture), 'the control covers the picture');

                    await page.touchscreen.tap(
                        picture.x + picture.width / 2, picture.y + picture.height / 2);
                    await page.waitForFunction(
                        () => intro_page.state === 'running', {timeout: 10000});
                    // A tap on the running picture offers the end, beside the picture.
                    await page.touchscreen.tap(
                        picture.x + picture.width / 2, picture.y + picture.height / 2);
                    const end = await box_of(page, '#end');
                    assert.ok(end.width > 0, 'no end control');
                    assert.ok(!overlap(end, picture), 'the end control covers the picture');
                    await page.touchscreen.tap(end.x + end.width / 2, end.y + end.height / 2);
                    await page.waitForFunction(() => intro_page.state === 'ended', {timeout: 5000});
                    assert.equal(await line(page), TAP_ENDED);
                    await page.close();
                    assert.deepEqual(printed, []);
                });
        }
    });
