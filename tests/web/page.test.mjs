// The page as a viewer meets it, from disk and from a web server on 127.0.0.1: the first
// scene's still with the line saying how to start, the intro starting on a click with its
// music, the canvas at 1:1 or scaled down whole, F11's full screen with the picture scaled to
// fit, Escape leaving full screen and otherwise ending the intro; and nothing printed.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {after, before, describe, test} from 'node:test';

import {count_lit_pixels, launch, missing, open_page, page_url, serve_page} from './lib.mjs';

// The release's window title, as the headless checks built with it print it.
const TITLE = execFileSync(process.env.INTRO_CHECK, ['title'], {encoding: 'utf8'}).replace(/\n$/, '');
const START = /^Click or press a key to start/;
const ENDED = 'The intro has ended. Reload the page to watch it again.';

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
const canvas_size = (page) =>
    page.$eval('#picture', (element) => {
        const box = element.getBoundingClientRect();
        return [box.width, box.height];
    });
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How many pixels of a screenshot's rectangle are not black.
const lit_pixels = (page, clip) => count_lit_pixels(page, clip, 60);

async function sound_blocks(page) {
    return page.evaluate(async () => (await intro_page.fetch_stats()).blocks);
}

for (const [where, url] of [['from disk', () => page_url()], ['over HTTP', () => server.url]]) {
    describe(`the page ${where}`, {skip: absent ? `no ${absent}` : false}, () => {
        test('shows the first scene and how to start, then plays on a click', async () => {
            const {page, printed} = await open_page(browser, url());
            assert.equal(await page.title(), TITLE);
            assert.equal(await page.evaluate(() => intro_page.state), 'waiting');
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
    test('a small window shows the picture scaled down whole', async () => {
        const {page, printed} = await open_page(browser, page_url(), {width: 800, height: 700});
        assert.deepEqual(await canvas_size(page), [800, 600]);
        assert.equal(await page.$eval('#picture', (e) => getComputedStyle(e).imageRendering),
                     'pixelated');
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
        const before = await page.evaluate(async () => ({...(await intro_page.fetch_stats()),
                                                         now: performance.now()}));
        await wait(3000);
        const hidden = await page.evaluate(async () => ({...(await intro_page.fetch_stats()),
                                                         now: performance.now()}));
        await page.bringToFront();
        await other.close();
        await page.waitForFunction((frames) => intro_page.stats.frames > frames + 30,
                                   {timeout: 10000}, hidden.frames);
        // No frames while hidden; the music played on meanwhile, in step with the clock.
        assert.ok(hidden.frames - before.frames <= 2, `${hidden.frames - before.frames} frames hidden`);
        const played = (hidden.audio_frames - before.audio_frames) / 48000;
        const elapsed = (hidden.now - before.now) / 1000;
        assert.ok(Math.abs(played - elapsed) < 0.5, `${played} s of music in ${elapsed} s`);
        assert.equal(await page.evaluate(() => intro_page.state), 'running');
        await page.close();
        assert.deepEqual(printed, []);
    });

    test('F11 toggles full screen, Escape leaves it and then ends the intro', async () => {
        const {page, printed} = await open_page(browser, page_url());
        await page.keyboard.press('Enter'); // any key starts it too
        await page.waitForFunction(() => intro_page.state === 'running', {timeout: 10000});

        await page.keyboard.press('F11');
        await page.waitForFunction(() => document.fullscreenElement?.id === 'screen',
                                   {timeout: 5000});
        // The picture is fitted once the change of mode has been announced.
        await page.waitForFunction(() => {
            const box = document.getElementById('picture').getBoundingClientRect();
            return Math.abs(box.width - innerWidth) < 1 || Math.abs(box.height - innerHeight) < 1;
        }, {timeout: 5000}).catch(() => {});
        const [width, height] = await canvas_size(page);
        const screen = await page.evaluate(() => [innerWidth, innerHeight]);
        // Scaled to fit, 4:3 kept: one side fills the screen, the other leaves black bars.
        assert.ok(Math.abs(width * 3 - height * 4) < 2, `${width} x ${height} is not 4:3`);
        assert.ok(Math.abs(width - screen[0]) < 1 || Math.abs(height - screen[1]) < 1,
                  `${width} x ${height} does not fit ${screen}`);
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
        await page.close();
        assert.deepEqual(printed, []);
    });
});
