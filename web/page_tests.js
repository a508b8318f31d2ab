// @ts-check
// What the page offers its tests: with ?test in its address it composes frames offline as
// intro-capture does (intro_page.still), with ?record=S its sound keeps the first S seconds it
// plays (intro_page.recording_part), and ?main-thread-sound takes the sound's path without an
// audio worklet, which a page that is no secure context must take.
'use strict';

const intro_tests = (() => {
    const WIDTH = 1024;
    const HEIGHT = 768;
    const query = new URLSearchParams(location.search);

    // How the page was asked to run.
    const options = {
        offline: query.has('test'),
        record_seconds: Number(query.get('record') || 0),
        main_thread: query.has('main-thread-sound'),
        measure_gl: query.has('measure'),
    };

    function base64(bytes) {
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }

    // The picture at `seconds` as intro-capture --still draws it, RGBA with the top row first,
    // as base64. Times must not go back within one page.
    /** @param {Intro} intro @param {number} seconds */
    function still(intro, seconds) {
        const last = Math.floor(seconds * 60 + 1e-6);
        intro._web_offline_until(last);
        const pixels = intro._web_read_pixels();
        const rows = intro.HEAPU8.subarray(pixels, pixels + 4 * WIDTH * HEIGHT);
        const top_first = new Uint8Array(rows.length);
        const stride = 4 * WIDTH;
        for (let y = 0; y < HEIGHT; y++)
            top_first.set(
                rows.subarray((HEIGHT - 1 - y) * stride, (HEIGHT - y) * stride), y * stride);
        return base64(top_first);
    }

    // The recorded sound so far, interleaved 32-bit floats as base64: `count` floats from
    // `first`.
    function recording_part(first, count) {
        const part = intro_sound.recorded_part(first, count);
        if (part === null) return '';
        return base64(new Uint8Array(part.buffer, part.byteOffset, part.byteLength));
    }

    return {options, still, recording_part};
})();
