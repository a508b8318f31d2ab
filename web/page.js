// @ts-check
// The page's life cycle around the intro: loading it once the page has been painted, the
// still of its first scene until a click, a tap, Space or Enter starts it, the frame callback,
// full screen, the end, and a start again after the end. The intro itself, compiled to
// WebAssembly, draws; the music comes through intro_sound, whose time is the intro's clock.
'use strict';

/** @type {IntroPage} */
const intro_page = (() => {
    const WIDTH = INTRO_VALUES.width;
    const HEIGHT = INTRO_VALUES.height;
    const START_LINE = 'Click or press Space to start \u00b7 F11: full screen \u00b7 Escape: end';
    const TAP_LINE = 'Tap to start';
    const STARTING_LINE = 'Starting\u2026';
    const END_LINE = 'The intro has ended. Click or press Space to watch it again.';
    const TAP_END_LINE = 'The intro has ended. Tap to watch it again.';
    // While the intro goes on without sound: why, and how to get it.
    const SILENT_LINES = {
        blocked: 'No sound: the browser has held it back. Click or press Space to try again.',
        none:
            'No sound: the browser gives this page no sound output. Click or press Space to try again.',
    };
    const TAP_SILENT_LINES = {
        blocked: 'No sound: the browser has held it back. Tap to try again.',
        none: 'No sound: the browser gives this page no sound output. Tap to try again.',
    };
    // Starts that take longer than this say so.
    const SLOW_START_MS = 100;
    // The sound's preparation is waited for this long at most; the intro then goes on
    // without it until it is ready.
    const SOUND_WAIT_MS = 1000;
    // How long the controls stay after a tap on the running picture.
    const CONTROLS_MS = 4000;

    const options = intro_tests.options;
    const touch = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

    // The compiled intro, once loaded: nothing calls it before.
    /** @type {Intro} */
    let intro = /** @type {any} */ (null);
    /** @type {PageState} */
    let state = 'loading';  // loading, waiting, starting, running, ended, failed; test offline
    let music_asked = false;
    let silent_line = null;  // the line shown while the intro goes on without sound
    let enlarged = null;     // the 2D canvas that full screen's remainder is smoothed from
    let still = null;        // a copy of the still shown before the start, for enlarging it later
    let controls_timer = null;

    // What the tests read: per-frame times and when the page got where.
    /** @type {PageStats} */
    const stats = {
        frames: 0,
        frame_ms: [],
        frame_times: [],
        frame_clock: [],   // the intro's time of each of those frames, in seconds
        loaded_ms: null,   // the first scene's still shown
        clicked_ms: null,  // the last start asked for
        started_ms: null,  // the first frame after it
    };

    const element = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
    const say = (text) => {
        element('line').textContent = text;
    };

    // In a window the picture is enlarged by the largest whole factor of device pixels that
    // fits, or scaled down whole where not even 1:1 does. In full screen it fills the
    // screen's height at 4:3 (its width, where that is narrower): by a whole factor where that
    // fills it, otherwise by the largest whole factor into a canvas of its own, which is then
    // smoothed to the rest ("sharp bilinear"), so that every pixel of the picture is the same
    // size. Every place and size falls on whole device pixels.
    function fit() {
        const full = document.fullscreenElement != null;
        const ratio = window.devicePixelRatio || 1;
        const width = Math.round((full ? element('screen').clientWidth : innerWidth) * ratio);
        const height = Math.round((full ? element('screen').clientHeight : innerHeight) * ratio);
        const whole = Math.floor(Math.min(width / WIDTH, height / HEIGHT));
        let shown = [WIDTH * whole, HEIGHT * whole];
        if (whole === 0 || (full && shown[1] < height && shown[0] < width)) {
            const scale = Math.min(width / WIDTH, height / HEIGHT);
            shown = [Math.round(WIDTH * scale), Math.round(HEIGHT * scale)];
        }
        const smoothed = full && whole >= 1 && shown[1] !== HEIGHT * whole;
        const left = Math.floor((width - shown[0]) / 2);
        const top = Math.floor((height - shown[1]) / 2);
        const place = (canvas) => {
            canvas.style.left = `${left / ratio}px`;
            canvas.style.top = `${top / ratio}px`;
            canvas.style.width = `${shown[0] / ratio}px`;
            canvas.style.height = `${shown[1] / ratio}px`;
        };
        if (smoothed) {
            if (enlarged === null) {
                enlarged = document.createElement('canvas');
                enlarged.id = 'enlarged';
                element('picture').after(enlarged);
            }
            enlarged.width = WIDTH * whole;
            enlarged.height = HEIGHT * whole;
            place(enlarged);
            element('picture').style.visibility = 'hidden';
            enlarge();
        } else {
            if (enlarged !== null) enlarged.remove();
            enlarged = null;
            element('picture').style.visibility = '';
            place(element('picture'));
        }
        // The side bar beside the picture, where a phone's landscape hint goes.
        element('screen').style.setProperty('--bar', `${left / ratio}px`);
    }

    // The picture just drawn, enlarged by the whole factor without smoothing. WebGL keeps a
    // picture only until it is shown: the still before the start is enlarged from its copy.
    function enlarge() {
        if (enlarged === null) return;
        const context = enlarged.getContext('2d');
        context.imageSmoothingEnabled = false;
        const source = state === 'waiting' && still !== null ? still : element('picture');
        context.drawImage(source, 0, 0, enlarged.width, enlarged.height);
    }

    function toggle_full_screen() {
        if (document.fullscreenElement)
            document.exitFullscreen().catch(() => {});
        else
            element('screen').requestFullscreen().catch(() => {});
    }

    // On a touch screen: the full-screen control with the hint, and both controls for a
    // moment after a tap on the running picture.
    function show_controls(with_end) {
        element('controls').hidden = false;
        element('end').hidden = !with_end;
        clearTimeout(controls_timer);
        if (with_end)
            controls_timer = setTimeout(() => {
                element('controls').hidden = true;
            }, CONTROLS_MS);
    }

    function hide_controls() {
        clearTimeout(controls_timer);
        element('controls').hidden = true;
    }

    function frame(now) {
        if (state !== 'running') return;
        const begun = performance.now();
        if (stats.started_ms === null) stats.started_ms = now;
        const time = intro_sound.frame(now);
        intro._web_frame(1000 * time);
        if (options.measure_gl) intro._web_finish();
        // The intro's first frame starts the music.
        if (!music_asked && intro._web_sound_requested()) {
            music_asked = true;
            intro_sound.play();
        }
        enlarge();
        const reason = intro_sound.silent;
        const line = reason === null ? '' : (touch ? TAP_SILENT_LINES : SILENT_LINES)[reason];
        if (line !== silent_line) {
            silent_line = line;
            say(line);
        }
        const spent = performance.now() - begun;
        stats.frames++;
        if (stats.frame_ms.length < 100000) {
            stats.frame_ms.push(spent);
            stats.frame_times.push(now);
            stats.frame_clock.push(time);
        }
        requestAnimationFrame(frame);
    }

    // The music's context is made within the viewer's click or key press, which allows sound;
    // everything else was made ready before. The intro's clock is the music's: it stands at 0
    // from the first frame after the start until the music is heard.
    async function start() {
        if (state !== 'waiting' && state !== 'ended') return;
        state = 'starting';
        stats.clicked_ms = performance.now();
        stats.started_ms = null;
        music_asked = false;
        silent_line = '';
        hide_controls();
        say('');
        const sound_ready = intro_sound.prepare(intro, options);
        const slow = setTimeout(() => {
            if (state === 'starting') say(STARTING_LINE);
        }, SLOW_START_MS);
        await Promise.race(
            [sound_ready, new Promise((resolve) => setTimeout(resolve, SOUND_WAIT_MS))]);
        clearTimeout(slow);
        if (state !== 'starting') return;
        say('');
        state = 'running';
        requestAnimationFrame((now) => {
            intro._web_begin(0);
            frame(now);
        });
    }

    // The music stops and the picture stays; the intro is made ready to start again from its
    // first frame, its music with it.
    function end() {
        if (state !== 'running' && state !== 'starting') return;
        state = 'ended';
        hide_controls();
        intro_sound.stop();
        if (intro._web_restart() !== 0) return fail('The intro\'s music cannot be loaded.');
        say(touch ? TAP_END_LINE : END_LINE);
    }

    function on_key(event) {
        if (event.key === 'F11') {
            // After the end the key is the browser's again.
            if (state === 'ended' || state === 'failed') return;
            event.preventDefault();
            toggle_full_screen();
        } else if (event.key === 'Escape') {
            if (document.fullscreenElement) {
                event.preventDefault();
                document.exitFullscreen().catch(() => {});
            } else if (state === 'running' || state === 'starting') {
                event.preventDefault();
                end();
            }
        } else if ((event.key === ' ' || event.key === 'Enter') && !event.repeat) {
            if (state === 'running' && intro_sound.silent !== null) {
                event.preventDefault();
                intro_sound.retry();
            }
            if (state !== 'waiting' && state !== 'ended') return;
            event.preventDefault();
            start();
        }
    }

    let last_pointer = 'mouse';

    function on_click() {
        if (state === 'waiting' || state === 'ended')
            start();
        else if (state === 'running' && intro_sound.silent !== null)
            intro_sound.retry();
        else if (state === 'running' && last_pointer !== 'mouse')
            show_controls(true);
    }

    // Base64 text as bytes, by the browser's own decoder where it has one.
    /** @param {string} text @returns {Uint8Array<ArrayBuffer>} */
    function base64_bytes(text) {
        const typed = /** @type {any} */ (Uint8Array);
        if (typeof typed.fromBase64 === 'function') return typed.fromBase64(text);
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // The intro, made while the page with its "Loading" line is painted: its WebAssembly
    // compiled off the page's thread from the page's own copy while its script runs, then
    // instantiated. Rejects when this browser cannot run it.
    /** @returns {Promise<Intro>} */
    function instantiate() {
        const module = WebAssembly.compile(base64_bytes(INTRO_WASM));
        const code = document.createElement('script');
        code.textContent = element('intro-script').textContent;
        document.body.append(code);
        return new Promise((resolve, reject) => {
            create_intro({
                instantiateWasm(imports, receive) {
                    module
                        .then(
                            (compiled) => WebAssembly.instantiate(compiled, imports)
                                              .then((instance) => receive(instance, compiled)))
                        .catch(reject);
                    return {};
                },
            }).then(resolve, reject);
        });
    }

    // Loads the intro while the page with its "Loading" line is painted, and starts it once
    // the line is on the screen; then shows the first scene's still.
    async function load() {
        fit();
        window.addEventListener('resize', fit);
        document.addEventListener('fullscreenchange', fit);
        const loading = (async () => instantiate())();
        loading.catch(() => {});  // a failure is told below
        // The second frame callback comes after the first frame has been painted.
        await new Promise(
            (resolve) =>
                requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
        try {
            intro = await loading;
        } catch (error) {
            fail('This browser cannot run the intro.');
            return;
        }
        const status = intro._web_start_up(options.offline ? 1 : 0);
        if (status === 1) return fail('This browser offers no WebGL, which the intro draws with.');
        if (status !== 0) return fail('The intro\'s music cannot be loaded.');
        if (options.offline) {
            state = 'test';
            say('');
            return;
        }
        still = document.createElement('canvas');
        still.width = WIDTH;
        still.height = HEIGHT;
        const picture = /** @type {HTMLCanvasElement} */ (element('picture'));
        /** @type {CanvasRenderingContext2D} */ (still.getContext('2d')).drawImage(picture, 0, 0);
        state = 'waiting';
        stats.loaded_ms = performance.now();
        enlarge();
        say(touch ? TAP_LINE : START_LINE);
        document.body.classList.toggle('touch', touch);
        if (touch) show_controls(false);
        document.addEventListener('keydown', on_key);
        element('screen').addEventListener('pointerdown', (event) => {
            last_pointer = event.pointerType || 'mouse';
        });
        element('screen').addEventListener('click', on_click);
        element('controls').addEventListener('click', (event) => event.stopPropagation());
        element('full-screen').addEventListener('click', toggle_full_screen);
        element('end').addEventListener('click', end);
        // What the sound needs before a start is made once the still has been painted, so
        // as not to hold it up; a start before then makes it itself.
        requestAnimationFrame(() => setTimeout(intro_sound.make_ready, 0));
    }

    function fail(text) {
        state = 'failed';
        intro_sound.stop();
        say(text);
    }

    return {
        load,
        fail,
        stats,
        get state() { return state; },
        get sound() { return intro_sound.state; },
        get recorded() { return intro_sound.recorded; },
        fetch_stats: async () => Object.assign(stats, await intro_sound.fetch_stats()),
        still: (seconds) => intro_tests.still(intro, seconds),
        recording_part: intro_tests.recording_part,
    };
})();
