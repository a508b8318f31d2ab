// Fresh starts on a busy machine: every core kept busy by other work, the page opened in a
// browser of a fresh profile and started with a click, on both of the sound's paths, reaches
// its first frame and its music every time. INTRO_WEB_STARTS says how many starts a path
// gets (bash scripts/web-starts.sh runs twenty in each browser); INTRO_WEB_STARTS_LOG=1
// prints each start as it ends.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {availableParallelism} from 'node:os';
import {after, before, test} from 'node:test';

import {BROWSER, launch, missing, open_page, page_url} from './lib.mjs';

const STARTS = Number(process.env.INTRO_WEB_STARTS || 2);
const absent = missing();

// Busy loops on every core, ended by their process ids when the tests end. They spin from
// the page's opening to the end of its start, and are held still while a browser is launched
// or closed, which is no part of the page's start.
let busy = [];
before(() => {
    if (absent) return;
    busy = Array.from(
        {length: availableParallelism()},
        () => spawn('bash', ['-c', 'while :; do :; done'], {stdio: 'ignore'}));
    keep_cores_busy(false);
});
after(() => {
    for (const child of busy) child.kill('SIGKILL');
});

/** @param {boolean} spinning */
function keep_cores_busy(spinning) {
    for (const child of busy) child.kill(spinning ? 'SIGCONT' : 'SIGSTOP');
}

// One start in a browser of its own: how far it came.
async function fresh_start(query) {
    const browser = await launch();
    let reached = 'the page loaded';
    keep_cores_busy(true);
    try {
        const {page, printed} = await open_page(browser, page_url() + query);
        await page.mouse.click(300, 300);
        await page.waitForFunction(() => intro_page.stats.frames > 0, {timeout: 20000});
        reached = 'its first frame';
        await page.waitForFunction(
            async () => ((await intro_page.fetch_stats()).music_heard_ms ?? 0) > 0,
            {timeout: 20000, polling: 200});
        reached = 'its music heard';
        // The page goes on past the moments its output starts: three seconds of the intro.
        await page.waitForFunction(
            () => (intro_page.stats.frame_clock.at(-1) ?? 0) >= 3, {timeout: 20000, polling: 200});
        reached = 'its music';
        assert.deepEqual(printed, []);
        return reached;
    } catch (error) {
        return `${reached}, then: ${/** @type {Error} */ (error).message.split('\n')[0]}`;
    } finally {
        keep_cores_busy(false);
        // A page whose thread stopped may keep the browser from closing.
        const child = browser.process();
        await Promise.race([browser.close(), new Promise((resolve) => setTimeout(resolve, 5000))]);
        if (child && child.exitCode === null) child.kill('SIGKILL');
    }
}

for (const [path, query] of [['worklet', ''], ['main thread', '?main-thread-sound']]) {
    test(
        `${STARTS} fresh starts on the ${path} path with every core busy reach the music`,
        {skip: absent ? `no ${absent}` : false, timeout: STARTS * 60000}, async (t) => {
            const outcomes = [];
            for (let k = 0; k < STARTS; k++) {
                outcomes.push(await fresh_start(query));
                if (process.env.INTRO_WEB_STARTS_LOG)
                    console.error(`${path} ${k + 1}: ${outcomes[k]}`);
            }
            t.diagnostic(`${BROWSER}, ${path}: ${outcomes.join('; ')}`);
            assert.deepEqual(outcomes.filter((reached) => reached !== 'its music'), []);
        });
}
