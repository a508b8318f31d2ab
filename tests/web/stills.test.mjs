// @ts-check
// The picture in the browser is the native one: the page's test mode composes frames as
// intro-capture does (frame n at n / 60 s, the music rendered up to it), and at five times
// across the song its still is compared with intro-capture --still. The logo band and the
// typed page are the same pixel for pixel; the scroller's glyphs cover the same pixels, their
// four-corner gradient at most one step of 255 apart where the two rasterisers round an
// interpolated colour differently; over the whole frame only the lit object's shading is
// left to that rounding, and edges or stars moved by a pixel stay rare.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {
    CAPTURE,
    compare,
    launch,
    missing,
    open_page,
    page_url,
    run,
    temporary_folder
} from './lib.mjs';
import {read_png} from './png.mjs';

// The opening, the presents page with the scroller, the release information, the greetings
// and, after the song has come round, the closing page: each half-way between the time the
// release's timeline has it whole and the time the music asks for the next.
const PAGE_TIMES = Object.fromEntries(
    execFileSync(
        /** @type {string} */ (process.env.INTRO_CHECK), ['times', '60'], {encoding: 'utf8'})
        .trim()
        .split('\n')
        .map((line) => {
            const [name, , whole, next] = line.split(' ');
            return [name, Math.round((Number(whole) + Number(next)) * 10) / 20];
        }));
const TIMES =
    ['welcome', 'presents', 'release', 'greetings', 'closing'].map((name) => PAGE_TIMES[name]);

const REGIONS = {
    logo: {left: 0, top: 0, right: 1024, bottom: 160},
    page: {left: 500, top: 196, right: 1024, bottom: 604},
    scroller: {left: 0, top: 612, right: 1024, bottom: 768},
};

const absent = missing();
let browser = null;
let temporary = null;
let natives = null;

before(async () => {
    if (absent) return;
    temporary = temporary_folder();
    // Native stills, made while the browser starts.
    natives = Promise.all(TIMES.map(async (time) => {
        const path = join(temporary.folder, `native-${time}.png`);
        await run(
            CAPTURE, ['--still', String(time), path],
            {env: {...process.env, LP_NUM_THREADS: '0', MESA_SHADER_CACHE_DISABLE: 'true'}});
        return read_png(path).rgba;
    }));
    browser = await launch();
});

after(async () => {
    if (browser) await browser.close();
    if (temporary) temporary.remove();
});

test(
    'the stills at five times are the native ones', {skip: absent ? `no ${absent}` : false},
    async (t) => {
        const {page, printed} = await open_page(browser, `${page_url()}?test`);
        assert.equal(await page.evaluate(() => intro_page.state), 'test');
        const native = await natives;
        for (const [k, time] of TIMES.entries()) {
            const encoded = await page.evaluate((seconds) => intro_page.still(seconds), time);
            const web = new Uint8Array(Buffer.from(encoded, 'base64'));
            const whole = compare(web, native[k]);
            const logo = compare(web, native[k], REGIONS.logo);
            const text = compare(web, native[k], REGIONS.page);
            const scroller = compare(web, native[k], REGIONS.scroller);
            t.diagnostic(
                `${time} s: ${(100 * whole.share).toFixed(3)} % of the pixels differ, ` +
                `${(100 * whole.share_beyond_one).toFixed(4)} % by more than 1 (largest ` +
                `${whole.largest}); scroller band ${scroller.differing} pixels, at most ` +
                `${scroller.largest}`);
            assert.equal(logo.differing, 0, `${time} s: the logo band differs`);
            assert.equal(text.differing, 0, `${time} s: the page differs`);
            assert.equal(scroller.lit_apart, 0, `${time} s: scroller glyphs cover other pixels`);
            assert.ok(
                scroller.largest <= 1,
                `${time} s: the scroller's colours differ by ${scroller.largest}`);
            assert.ok(whole.share < 0.03, `${time} s: ${whole.differing} pixels differ`);
            assert.ok(
                whole.share_beyond_one < 0.0005,
                `${time} s: ${whole.beyond_one} pixels differ by more than 1`);
        }
        assert.deepEqual(printed, []);
    });
