// @ts-check
// What the browser tests share: the page and the native programs they compare it with, the
// browsers from Debian driven through puppeteer-core (never one of its own), a static HTTP
// server on 127.0.0.1, and the comparison of pictures.
import {execFile} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {promisify} from 'node:util';
import puppeteer from 'puppeteer-core';

export const WIDTH = 1024;
export const HEIGHT = 768;

// Given by the test's build file: the page, intro-capture and intro-render of the native build
// (missing() says when one is not).
export const PAGE = /** @type {string} */ (process.env.INTRO_WEB_PAGE);
export const CAPTURE = /** @type {string} */ (process.env.INTRO_CAPTURE);
export const RENDER = /** @type {string} */ (process.env.INTRO_RENDER);

export const CHROMIUM = '/usr/bin/chromium';
export const FIREFOX = '/usr/bin/firefox-esr';
// The browser the tests run in: Chromium unless INTRO_WEB_BROWSER says firefox.
export const BROWSER = process.env.INTRO_WEB_BROWSER === 'firefox' ? 'firefox' : 'chromium';

export const run = promisify(execFile);

export function page_url() { return pathToFileURL(PAGE).href; }

// The sandbox needs user namespaces that root is not given; it is left off only for root.
function chromium_args() {
    const args = [
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
        '--window-size=1280,900'
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    return args;
}

export async function launch() {
    if (BROWSER === 'firefox') {
        // Headless Firefox offers no WebGL here: it runs in a window on the X display the
        // test gives it, with its sound on the sound server the test starts.
        return puppeteer.launch({
            browser: 'firefox',
            executablePath: FIREFOX,
            headless: false,
            args: ['--width=1300', '--height=1000'],
            defaultViewport: {width: 1280, height: 900}
        });
    }
    return puppeteer.launch({
        executablePath: CHROMIUM,
        headless: true,
        args: chromium_args(),
        defaultViewport: {width: 1280, height: 900}
    });
}

// A new tab that records everything the page prints or fails to load.
/**
 * @param {import('puppeteer-core').Browser} browser @param {string} url
 * @param {import('puppeteer-core').Viewport | null} [viewport]
 */
export async function open_page(browser, url, viewport = null) {
    const page = await browser.newPage();
    if (viewport) await page.setViewport(viewport);
    const printed = [];
    page.on('console', (message) => printed.push(`console.${message.type()}: ${message.text()}`));
    page.on('pageerror', (error) => printed.push(`error: ${/** @type {Error} */ (error).message}`));
    page.on('requestfailed', (request) => printed.push(`failed to load ${request.url()}`));
    await page.bringToFront();  // a tab in the background gets no frames and no resize events
    await page.goto(url);
    await page.waitForFunction(
        () => typeof intro_page !== 'undefined' && intro_page.state !== 'loading',
        {timeout: 60000});
    return {page, printed};
}

// Serves the page's folder on 127.0.0.1 at a free port until closed.
export async function serve_page() {
    const body = readFileSync(PAGE);
    const server = createServer((request, response) => {
        if (/** @type {string} */ (request.url).split('?')[0] !== '/intro.html') {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'}).end(body);
    });
    await /** @type {Promise<void>} */ (
        new Promise((resolve) => server.listen(0, '127.0.0.1', resolve)));
    const {port} = /** @type {import('node:net').AddressInfo} */ (server.address());
    return {url: `http://127.0.0.1:${port}/intro.html`, close: () => server.close()};
}

export function temporary_folder() {
    const folder = mkdtempSync(join(tmpdir(), 'intro-web-'));
    return {folder, remove: () => rmSync(folder, {recursive: true, force: true})};
}

// What must be present for the browser tests; the first thing missing, or null.
export function missing() {
    for (const [what, path] of [
             ['the page (bash scripts/web.sh builds it)', PAGE], ['intro-capture', CAPTURE],
             ['intro-render', RENDER],
             BROWSER === 'firefox' ? ['Firefox ESR', FIREFOX] : ['Chromium', CHROMIUM]])
        if (!path || !existsSync(path)) return what;
    return null;
}

// How two RGBA pictures of the frame differ, overall and within a rectangle.
export function compare(web, native, region = {
    left: 0,
    top: 0,
    right: WIDTH,
    bottom: HEIGHT
}) {
    let differing = 0;
    let beyond_one = 0;
    let largest = 0;
    let lit_apart = 0;  // lit in one picture, black in the other
    for (let y = region.top; y < region.bottom; y++) {
        for (let x = region.left; x < region.right; x++) {
            const i = 4 * (y * WIDTH + x);
            let step = 0;
            for (let c = 0; c < 3; c++) step = Math.max(step, Math.abs(web[i + c] - native[i + c]));
            if (step === 0) continue;
            differing++;
            if (step > 1) beyond_one++;
            largest = Math.max(largest, step);
            const web_lit = web[i] | web[i + 1] | web[i + 2];
            const native_lit = native[i] | native[i + 1] | native[i + 2];
            if ((web_lit === 0) !== (native_lit === 0)) lit_apart++;
        }
    }
    const pixels = (region.right - region.left) * (region.bottom - region.top);
    return {
        differing,
        beyond_one,
        largest,
        lit_apart,
        share: differing / pixels,
        share_beyond_one: beyond_one / pixels
    };
}

// Decodes a PNG screenshot (base64) in the page and returns what analyse(bytes, width,
// height, ...args) makes of its pixels, four bytes (red, green, blue, alpha) a pixel, row by
// row. analyse runs in the page: it may use its arguments and nothing else of this file.
export async function analyse_screenshot(page, shot, analyse, ...args) {
    return page.evaluate(async (data, source, args) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context =
            /** @type {OffscreenCanvasRenderingContext2D} */ (canvas.getContext('2d'));
        context.drawImage(image, 0, 0);
        const bytes = context.getImageData(0, 0, image.width, image.height).data;
        return (0, eval)(`(${source})`)(bytes, image.width, image.height, ...args);
    }, shot, analyse.toString(), args);
}

// How many pixels of the page's screenshot within clip are brighter than threshold, the sum
// of their red, green and blue.
export async function count_lit_pixels(page, clip, threshold) {
    const shot = await page.screenshot({clip, encoding: 'base64', type: 'png'});
    return analyse_screenshot(page, shot, (pixels, width, height, threshold) => {
        let lit = 0;
        for (let i = 0; i < pixels.length; i += 4)
            if (pixels[i] + pixels[i + 1] + pixels[i + 2] > threshold) lit++;
        return lit;
    }, threshold);
}
