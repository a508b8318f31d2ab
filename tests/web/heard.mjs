// What the sound server hears of a page: its null sink's monitor recorded, each piece timed
// on its arrival, and the music found in it by its likeness to intro-render's rendering, so
// that the time of the music heard is known at every moment, on the clock of
// performance.timeOrigin + performance.now() that pages share with this process.
import {spawn} from 'node:child_process';
import {performance} from 'node:perf_hooks';

const RATE = 48000;

export const epoch_ms = () => performance.timeOrigin + performance.now();

// Records the sink "out" of the server in PULSE_SERVER until stopped: its left channel, and
// the time its first frame was played, from the earliest arrival of any piece.
export function record_sink() {
    const child = spawn(
        'parec',
        [
            '-d', 'out.monitor', '--format=float32le', `--rate=${RATE}`, '--channels=2',
            '--latency-msec=10'
        ],
        {stdio: ['ignore', 'pipe', 'inherit']});
    const pieces = [];
    let bytes = 0;
    let first_ms = Infinity;  // the time the recording's frame 0 was played
    let rest = Buffer.alloc(0);
    child.stdout.on('data', (data) => {
        const now = epoch_ms();
        bytes += data.length;
        first_ms = Math.min(first_ms, now - (1000 * bytes) / (8 * RATE));
        const whole = Buffer.concat([rest, data]);
        const used = whole.length - (whole.length % 8);
        pieces.push(whole.subarray(0, used));
        rest = whole.subarray(used);
    });
    return {
        // The left channel so far.
        left() {
            const all = Buffer.concat(pieces);
            pieces.length = 0;
            pieces.push(all);
            const floats = new Float32Array(all.buffer, all.byteOffset, all.length / 4);
            const left = new Float32Array(floats.length / 2);
            for (let i = 0; i < left.length; i++) left[i] = floats[2 * i];
            return left;
        },
        // The recording's frame played at `ms`.
        frame_at: (ms) => Math.round(((ms - first_ms) * RATE) / 1000),
        ms_of: (frame) => first_ms + (1000 * frame) / RATE,
        stop: () => child.kill(),
    };
}

// How well the recording from frame `at` matches the music from frame `music` over `count`
// frames: their correlation, 1 for the same sound. A browser may play through the server at
// another rate, resampled twice on the way.
function likeness(recorded, music, at, from, count) {
    let both = 0;
    let ours = 0;
    let theirs = 0;
    for (let i = 0; i < count; i++) {
        const a = recorded[at + i];
        const b = music[from + i];
        both += a * b;
        ours += a * a;
        theirs += b * b;
    }
    return ours > 0 && theirs > 0 ? both / Math.sqrt(ours * theirs) : 0;
}

// The frame of the music (intro-render's left channel) that the recording holds at frame
// `at`, searched from `low` to `high`; or null where it holds none of it.
export function music_frame(recorded, music, at, low, high, count = 2048) {
    let best = null;
    let best_likeness = 0.9;
    for (let from = Math.max(0, low); from <= Math.min(high, music.length - count); from++) {
        const found = likeness(recorded, music, at, from, count);
        if (found > best_likeness) {
            best_likeness = found;
            best = from;
        }
    }
    return best;
}

// The first frame from `from` on that is louder than `level`.
export function first_sound(recorded, from, level) {
    for (let i = Math.max(0, from); i < recorded.length; i++)
        if (Math.abs(recorded[i]) > level) return i;
    return null;
}

// The offset between a page's clock and this process's, in ms (the page's minus ours), from
// the quickest of a few round trips.
export async function clock_offset(page) {
    let best = {trip: Infinity, offset: 0};
    for (let i = 0; i < 8; i++) {
        const before = epoch_ms();
        const theirs = await page.evaluate(() => performance.timeOrigin + performance.now());
        const after = epoch_ms();
        if (after - before < best.trip)
            best = {trip: after - before, offset: theirs - (before + after) / 2};
    }
    return best.offset;
}
