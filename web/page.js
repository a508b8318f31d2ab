// The page around the intro: the canvas and its size, the start on a click or a key, the
// frame callback, the sound through Web Audio, full screen and the end. The intro itself,
// compiled to WebAssembly, draws and plays; this script only hands it the browser's frames
// and sound blocks.
//
// With ?test in its address the page composes frames offline for the tests instead
// (intro_page.still); with ?record=S it keeps the first S seconds of the sound it plays
// (intro_page.recording_part); ?main-thread-sound takes the way without an audio worklet
// that a page which is no secure context must take.
'use strict';

const intro_page = (() => {
    const RATE = 48000;
    const WIDTH = 1024;
    const HEIGHT = 768;
    const START_LINE = 'Click or press a key to start the intro \u00b7 F11: full screen \u00b7 Escape: end';
    const END_LINE = 'The intro has ended. Reload the page to watch it again.';

    const query = new URLSearchParams(location.search);
    const offline = query.has('test');
    const record_seconds = Number(query.get('record') || 0);

    let intro = null;        // the compiled intro, once loaded
    let state = 'loading';   // loading, waiting, running, ended, failed
    let audio = null;        // the AudioContext while the intro runs
    let sound_node = null;   // the node that plays the music
    let play_music = null;   // tells the worklet to play; null when the page renders the music
    let music_asked = false;
    let next_block_time = null;
    let recording = null;
    let recorded = 0;

    // What the tests read: per-frame times, the sound's cost and its late or missing blocks.
    const stats = {
        frames: 0, frame_ms: [], frame_times: [],
        audio_ms: 0, audio_frames: 0, blocks: 0, late_blocks: 0, missing_blocks: 0,
        measure_gl: query.has('measure'),
    };

    const screen = () => document.getElementById('screen');
    const canvas = () => document.getElementById('picture');
    const say = (text) => { document.getElementById('line').textContent = text; };

    // 1:1 where the window has room, else scaled down as a whole; in full screen scaled to
    // fit. The backing store stays 1024 x 768 and is never smoothed.
    function fit() {
        const full = document.fullscreenElement != null;
        const width = full ? screen().clientWidth : window.innerWidth;
        const height = full ? screen().clientHeight : window.innerHeight;
        let scale = Math.min(width / WIDTH, height / HEIGHT);
        if (!full) scale = Math.min(1, scale);
        canvas().style.width = `${WIDTH * scale}px`;
        canvas().style.height = `${HEIGHT * scale}px`;
    }

    function toggle_full_screen() {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else screen().requestFullscreen().catch(() => {});
    }

    // The audio worklet's processor, run on the browser's audio thread from its own source
    // text: it instantiates the music's WebAssembly module and renders the song with its
    // Player, silent until the page says 'play'. It posts the Player's order position whenever
    // it changes, its measurements when asked, and the recording once full.
    function sound_processor() {
        const clock = () => (globalThis.performance ? performance.now() : Date.now());
        // The Player renders this many frames at a time, from which Web Audio's far smaller
        // blocks are served: one call into the engine, over runs eight times as long, costs
        // much less than eight. The order position it posts is the Player's after the frames
        // it rendered, at most this far (21 ms) ahead of the block that is playing.
        const AHEAD_FRAMES = 1024;
        class IntroSound extends AudioWorkletProcessor {
            constructor(options) {
                super();
                const settings = options.processorOptions;
                this.engine = null;
                this.playing = false;
                this.position = -1;
                this.next_frame = -1;
                this.ahead = null;             // the frames rendered ahead, interleaved
                this.ahead_used = AHEAD_FRAMES; // how many of them have been played
                this.late_ms = settings.late_ms;
                this.stats = {blocks: 0, late_blocks: 0, missing_blocks: 0, audio_ms: 0,
                              audio_frames: 0, timed: !!globalThis.performance};
                this.recording = settings.record_floats > 0 ? new Float32Array(settings.record_floats) : null;
                this.recorded = 0;
                this.port.onmessage = (event) => {
                    if (event.data === 'play') this.playing = true;
                    else if (event.data === 'stats') this.port.postMessage({stats: this.stats});
                };
                WebAssembly.instantiate(settings.wasm, {}).then(({instance}) => {
                    const engine = instance.exports;
                    engine._initialize();
                    if (engine.audio_start_up() !== 0) throw new Error('no module');
                    this.engine = engine;
                    this.port.postMessage({ready: true});
                }).catch(() => this.port.postMessage({ready: false}));
            }

            process(inputs, outputs) {
                if (this.engine === null || !this.playing) return true; // silence
                const left = outputs[0][0];
                const right = outputs[0][1];
                const frames = left.length;
                const begun = clock();
                for (let done = 0; done < frames;) {
                    if (this.ahead_used === AHEAD_FRAMES) {
                        // The engine renders into the same place every time, in a memory
                        // that never grows: one view of it serves every render.
                        const block = this.engine.audio_render(AHEAD_FRAMES);
                        this.ahead ||= new Float32Array(this.engine.memory.buffer, block,
                                                        2 * AHEAD_FRAMES);
                        this.ahead_used = 0;
                    }
                    const count = Math.min(frames - done, AHEAD_FRAMES - this.ahead_used);
                    for (let i = done, k = 2 * this.ahead_used; i < done + count; i++) {
                        left[i] = this.ahead[k++];
                        right[i] = this.ahead[k++];
                    }
                    done += count;
                    this.ahead_used += count;
                }
                const spent = clock() - begun;
                const stats = this.stats;
                stats.blocks++;
                stats.audio_ms += spent;
                stats.audio_frames += frames;
                // A block that took longer than the browser's margin between the worklet and
                // the device, or quanta the browser never asked for.
                if (spent > this.late_ms) stats.late_blocks++;
                if (this.next_frame >= 0 && currentFrame !== this.next_frame)
                    stats.missing_blocks += Math.max(1, Math.round((currentFrame - this.next_frame) / frames));
                this.next_frame = currentFrame + frames;
                const position = this.engine.audio_order_position();
                if (position !== this.position) {
                    this.position = position;
                    this.port.postMessage({position});
                }
                if (this.recording !== null) {
                    const room = Math.min(frames, (this.recording.length - this.recorded) / 2);
                    for (let i = 0; i < room; i++) {
                        this.recording[this.recorded++] = left[i];
                        this.recording[this.recorded++] = right[i];
                    }
                    if (this.recorded === this.recording.length) {
                        this.port.postMessage({recording: this.recording});
                        this.recording = null;
                    }
                }
                return true;
            }
        }
        registerProcessor('intro-sound', IntroSound);
    }

    function decode_base64(text) {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // The worklet's sound, set up before the intro's first frame; resolves once its Player is
    // loaded, or throws when this browser or page cannot have it. `wasm` is the music's module.
    async function start_worklet_sound(wasm) {
        // From a page opened from disk a blob: address has no origin to load from; a data:
        // address loads everywhere the worklet does.
        const source = `(${sound_processor.toString()})();`;
        const data = 'data:text/javascript;base64,' + btoa(unescape(encodeURIComponent(source)));
        try {
            await audio.audioWorklet.addModule(data);
        } catch (error) {
            const blob = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
            try {
                await audio.audioWorklet.addModule(blob);
            } finally {
                URL.revokeObjectURL(blob);
            }
        }
        const node = new AudioWorkletNode(audio, 'intro-sound', {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: {wasm,
                               record_floats: 2 * Math.round(record_seconds * RATE),
                               late_ms: 1000 * (audio.baseLatency || 0.01)},
        });
        await new Promise((resolve, reject) => {
            // A worklet that never answers leaves the intro silent rather than unstarted.
            setTimeout(() => reject(new Error('the audio worklet does not answer')), 10000);
            node.port.onmessage = (event) => {
                const message = event.data;
                if (message.ready === true) resolve();
                else if (message.ready === false) reject(new Error('the music cannot be loaded'));
                else if (message.position !== undefined) intro._web_set_order_position(message.position);
                else if (message.stats !== undefined) Object.assign(stats, message.stats);
                else if (message.recording !== undefined) {
                    recording = message.recording;
                    recorded = recording.length;
                }
            };
        });
        node.connect(audio.destination);
        sound_node = node;
        play_music = () => node.port.postMessage('play');
        stats.audio_path = 'worklet';
    }

    // Where no audio worklet is to be had (a page served over plain HTTP from elsewhere than
    // this machine is no secure context), the music is rendered on the page's own thread.
    function play_block(event) {
        const out = event.outputBuffer;
        const frames = out.length;
        const left = out.getChannelData(0);
        const right = out.getChannelData(1);
        // A block asked for after its time to play has come, or one never asked for; counted
        // while the music plays.
        const late = event.playbackTime < audio.currentTime;
        const skipped = next_block_time !== null && event.playbackTime > next_block_time + 0.5 / RATE
                            ? Math.round((event.playbackTime - next_block_time) * RATE / frames)
                            : 0;
        next_block_time = event.playbackTime + frames / RATE;
        const begun = performance.now();
        const block = intro._web_render_audio(frames);
        const spent = performance.now() - begun;
        if (block === 0) {
            left.fill(0);
            right.fill(0);
            return;
        }
        const heap = intro.HEAPF32;
        for (let i = 0, k = block >> 2; i < frames; i++) {
            left[i] = heap[k++];
            right[i] = heap[k++];
        }
        stats.audio_ms += spent;
        stats.audio_frames += frames;
        stats.blocks++;
        if (late) stats.late_blocks++;
        stats.missing_blocks += skipped;
        if (recording !== null && recorded < recording.length) {
            for (let i = 0; i < frames && recorded < recording.length; i++) {
                recording[recorded++] = left[i];
                recording[recorded++] = right[i];
            }
        }
    }

    function start_main_thread_sound() {
        if (record_seconds > 0) recording = new Float32Array(2 * Math.round(record_seconds * RATE));
        const node = audio.createScriptProcessor(intro._web_audio_block_frames(), 0, 2);
        node.onaudioprocess = play_block;
        node.connect(audio.destination);
        sound_node = node;
        stats.audio_path = 'main thread';
    }

    // Sound is never required: without it the intro stays on its first scene, as the desktop
    // intro does without a sound server.
    async function start_sound() {
        try {
            audio = new AudioContext({sampleRate: RATE});
        } catch (error) {
            audio = null;
            return;
        }
        audio.resume().catch(() => {});
        try {
            // The worklet's module uses WebAssembly's 128-bit vectors; a browser without them
            // plays the music on the page's thread, whose module goes without.
            const wasm = decode_base64(INTRO_AUDIO_WASM);
            if (audio.audioWorklet && !query.has('main-thread-sound') && WebAssembly.validate(wasm))
                await start_worklet_sound(wasm);
            else start_main_thread_sound();
        } catch (error) {
            audio.close().catch(() => {});
            audio = null;
        }
    }

    function frame(now) {
        if (state !== 'running') return;
        const begun = performance.now();
        intro._web_frame(now);
        if (stats.measure_gl) intro._web_finish();
        // The intro's first frame starts the music.
        if (!music_asked && intro._web_sound_requested()) {
            music_asked = true;
            if (play_music !== null) play_music();
        }
        const spent = performance.now() - begun;
        stats.frames++;
        if (stats.frame_ms.length < 100000) {
            stats.frame_ms.push(spent);
            stats.frame_times.push(now);
        }
        requestAnimationFrame(frame);
    }

    // The sound is made ready first, so that the intro's first frame and its music begin
    // together; the clock starts with that frame.
    async function start() {
        if (state !== 'waiting') return;
        state = 'starting';
        say('');
        await start_sound();
        if (state !== 'starting') return stop_sound(); // ended meanwhile
        state = 'running';
        requestAnimationFrame((now) => {
            intro._web_begin(now);
            frame(now);
        });
    }

    function end() {
        if (state === 'ended' || state === 'failed') return;
        state = 'ended';
        stop_sound();
        say(END_LINE);
    }

    function stop_sound() {
        if (sound_node !== null) sound_node.disconnect();
        sound_node = null;
        if (audio !== null) audio.close().catch(() => {});
        audio = null;
    }

    // The worklet's measurements, fetched into stats, and the browser's own count of the
    // times its output ran dry, where it keeps one.
    function fetch_stats() {
        if (audio !== null && audio.playbackStats) stats.underruns = audio.playbackStats.underrunEvents;
        if (sound_node === null || play_music === null) return Promise.resolve(stats);
        return new Promise((resolve) => {
            const previous = sound_node.port.onmessage;
            sound_node.port.onmessage = (event) => {
                previous(event);
                if (event.data.stats !== undefined) {
                    sound_node.port.onmessage = previous;
                    resolve(stats);
                }
            };
            sound_node.port.postMessage('stats');
        });
    }

    function on_key(event) {
        if (event.key === 'F11') {
            event.preventDefault();
            if (state === 'waiting' || state === 'running') toggle_full_screen();
            return;
        }
        if (event.key === 'Escape') {
            event.preventDefault();
            if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
            else end();
            return;
        }
        if (!event.repeat) start();
    }

    async function load() {
        fit();
        window.addEventListener('resize', fit);
        document.addEventListener('fullscreenchange', fit);
        try {
            intro = await create_intro();
        } catch (error) {
            fail('This browser cannot run the intro.');
            return;
        }
        const status = intro._web_start_up(offline ? 1 : 0);
        if (status === 1) return fail('This browser offers no WebGL, which the intro draws with.');
        if (status !== 0) return fail('The intro\'s music cannot be loaded.');
        if (offline) {
            state = 'test';
            say('');
            return;
        }
        state = 'waiting';
        say(START_LINE);
        document.addEventListener('keydown', on_key);
        screen().addEventListener('click', () => start());
    }

    function fail(text) {
        state = 'failed';
        stop_sound();
        say(text);
    }

    function base64(bytes) {
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }

    // Test mode: the picture at `seconds` as intro-capture --still draws it, RGBA with the
    // top row first, as base64. Times must not go back within one page.
    function still(seconds) {
        const last = Math.floor(seconds * 60 + 1e-6);
        intro._web_offline_until(last);
        const pixels = intro._web_read_pixels();
        const rows = intro.HEAPU8.subarray(pixels, pixels + 4 * WIDTH * HEIGHT);
        const top_first = new Uint8Array(rows.length);
        const stride = 4 * WIDTH;
        for (let y = 0; y < HEIGHT; y++)
            top_first.set(rows.subarray((HEIGHT - 1 - y) * stride, (HEIGHT - y) * stride), y * stride);
        return base64(top_first);
    }

    // The recorded sound so far, interleaved 32-bit floats as base64: `count` floats from `first`.
    function recording_part(first, count) {
        if (recording === null) return '';
        const end = Math.min(recorded, first + count);
        const part = recording.subarray(first, Math.max(first, end));
        return base64(new Uint8Array(part.buffer, part.byteOffset, part.byteLength));
    }

    return {
        load, fail, still, recording_part, stats, fetch_stats,
        get state() { return state; },
        get sound() { return audio !== null ? audio.state : 'off'; },
        get recorded() { return recorded; },
    };
})();
