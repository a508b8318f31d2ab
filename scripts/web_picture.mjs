// The browser page's picture at a fixed moment: the page composes that frame offline, as its
// test mode does (frame n at n / 60 s, the music rendered up to it), in headless Chromium, and
// ffmpeg writes its pixels as an RGB PNG. The same page gives the same bytes on any run.
//   INTRO_WEB_PAGE=PAGE node scripts/web_picture.mjs SECONDS OUT.png
// scripts/web-picture.sh runs it with a browser home of its own.
import {execFileSync} from 'node:child_process';

import {HEIGHT, WIDTH, launch, open_page, page_url} from '../tests/web/lib.mjs';

const [seconds, out] = process.argv.slice(2);
if (!out || !(Number(seconds) >= 0)) {
    console.error('usage: node scripts/web_picture.mjs SECONDS OUT.png');
    process.exit(2);
}
const browser = await launch();
try {
    const {page, printed} = await open_page(browser, `${page_url()}?test`);
    const encoded = await page.evaluate((at) => intro_page.still(at), Number(seconds));
    if (printed.length) throw new Error(`the page said: ${printed.join('; ')}`);
    execFileSync('ffmpeg', ['-hide_banner', '-nostdin', '-loglevel', 'error', '-y', '-f', 'rawvideo',
                            '-pix_fmt', 'rgba', '-video_size', `${WIDTH}x${HEIGHT}`, '-i', 'pipe:0',
                            '-frames:v', '1', '-pix_fmt', 'rgb24', '-fflags', '+bitexact',
                            '-flags', '+bitexact', '-f', 'image2', '-c:v', 'png', out],
                 {input: Buffer.from(encoded, 'base64'), stdio: ['pipe', 'inherit', 'inherit']});
} finally {
    await browser.close();
}
