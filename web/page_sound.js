// @ts-check
// The intro's music through Web Audio, on one of two paths: in an audio worklet from the
// music's own WebAssembly module, or, where a page has no audio worklet (one served over plain
// HTTP from elsewhere than this machine is no secure context) or its browser no WebAssembly
// vectors, rendered on the page's own thread and queued as buffers. Either way the picture is
// handed the order position of the music as it is heard. What needs no audio context is made
// ready before the viewer starts the intro.
'use strict';

const intro_sound = (() => {
    const RATE = 48000;

    let audio = null;  // the AudioContext
    let path = null;   // the path the music takes: play, stop, frame, fetch_stats
    let playing = false;
    let recording = null;
    let recorded = 0;

    // What the tests read: the sound's cost, its late or missing blocks, and when the
    // picture was handed each new order position, in seconds of the music heard; cleared
    // for each start.
    const stats = /** @type {SoundStats} */ ({});
    function clear_stats() {
        Object.assign(stats, {
            audio_ms: 0,
            audio_frames: 0,
            blocks: 0,
            late_blocks: 0,
            missing_blocks: 0,
            switches: []
        });
    }
    clear_stats();

    // Where the song's order position changes, by frame of the music, as far as it has been
    // rendered; and the context time of the music's first frame once it plays.
    let changes = [];
    let music_start = null;
    let shown = 0;

    function position_changes(frame, position) {
        const last = changes.length ? changes[changes.length - 1].position : -1;
        if (position !== last) changes.push({frame, position});
    }

    // The context time whose sound leaves the speakers at `now` on the page's clock: the
    // output's own timestamp, which includes its latency.
    function heard_time(now) {
        if (audio.getOutputTimestamp) {
            const stamp = audio.getOutputTimestamp();
            if (stamp.performanceTime > 0)
                return stamp.contextTime + (now - stamp.performanceTime) / 1000;
        }
        return audio.currentTime - (audio.outputLatency || audio.baseLatency || 0);
    }

    // Hands the picture the order position of the music heard at `now`.
    /** @param {Intro} intro @param {number} now */
    function show_heard_position(intro, now) {
        if (music_start === null || audio === null) return;
        const heard = heard_time(now) - music_start;
        while (changes.length > 1 && changes[1].frame <= heard * RATE) changes.shift();
        if (changes.length === 0 || changes[0].frame > heard * RATE) return;
        const position = changes[0].position;
        if (position === shown) return;
        shown = position;
        intro._web_set_order_position(position);
        if (stats.switches.length < 1000) stats.switches.push({position, heard});
    }

    function decode_base64(text) {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // The worklet's path; resolves once its Player is loaded, or throws when this browser or
    // page cannot have it.
    /**
     * @param {Intro} intro @param {Uint8Array<ArrayBuffer>} wasm @param {number} record_seconds
     */
    async function worklet_path(intro, wasm, record_seconds) {
        const source =
            /** @type {HTMLElement} */ (document.getElementById('sound-processor')).textContent;
        // From a page opened from disk a blob: address has no origin to load from; a data:
        // address loads everywhere the worklet does.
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
            numberOfInputs: 0,
            numberOfOutputs: 1,
            outputChannelCount: [2],
            processorOptions: /** @satisfies {SoundProcessorOptions} */ ({
                wasm,
                record_floats: 2 * Math.round(record_seconds * RATE),
                late_ms: 1000 * (audio.baseLatency || 0.01),
            }),
        });
        let stats_asked = [];  // the calls waiting for the worklet's measurements
        await /** @type {Promise<void>} */ (new Promise((resolve, reject) => {
            // A worklet that never answers leaves the intro silent rather than unstarted.
            setTimeout(() => reject(new Error('the audio worklet does not answer')), 10000);
            node.port.onmessage = (event) => {
                const message = /** @type {WorkletMessage} */ (event.data);
                if (message.ready === true)
                    resolve();
                else if (message.ready === false)
                    reject(new Error('the music cannot be loaded'));
                else if (message.position !== undefined)
                    position_changes(message.frame, message.position);
                else if (message.started !== undefined)
                    music_start = message.started;
                else if (message.stats !== undefined) {
                    Object.assign(stats, message.stats);
                    for (const answer of stats_asked) answer();
                    stats_asked = [];
                } else if (message.recording !== undefined) {
                    recording = message.recording;
                    recorded = recording.length;
                }
            };
        }));
        node.connect(audio.destination);
        stats.audio_path = 'worklet';
        return {
            play: () => node.port.postMessage('play'),
            stop: () => node.disconnect(),
            frame: (now) => show_heard_position(intro, now),
            fetch_stats: () => new Promise((resolve) => {
                stats_asked.push(resolve);
                node.port.postMessage('stats');
            }),
        };
    }

    // The page's own path: the music is rendered ahead on this thread and queued in buffers
    // that play back to back from the moment it starts. The order position is taken after
    // every piece, said to change halfway through it: at most 3 ms from where it does.
    /** @param {Intro} intro @param {number} record_seconds */
    function main_thread_path(intro, record_seconds) {
        if (intro._web_load_music() !== 0) throw new Error('the music cannot be loaded');
        const BLOCK = 2048;     // frames a buffer
        const PIECE = 256;      // frames between two order positions kept
        const AHEAD = 0.25;     // seconds queued ahead of the output
        let start_time = null;  // context time of the music's first frame
        let next_frame = 0;     // the next frame to render
        let timer = null;
        if (record_seconds > 0) recording = new Float32Array(2 * Math.round(record_seconds * RATE));

        function render_block() {
            const buffer = audio.createBuffer(2, BLOCK, RATE);
            const left = buffer.getChannelData(0);
            const right = buffer.getChannelData(1);
            const begun = performance.now();
            for (let done = 0; done < BLOCK; done += PIECE) {
                const block = intro._web_render_audio(PIECE);
                if (block === 0) break;
                const heap = intro.HEAPF32;
                for (let i = done, k = block >> 2; i < done + PIECE; i++) {
                    left[i] = heap[k++];
                    right[i] = heap[k++];
                }
                position_changes(next_frame + done + PIECE / 2, intro._web_music_order_position());
            }
            stats.audio_ms += performance.now() - begun;
            if (recording !== null && recorded < recording.length) {
                for (let i = 0; i < BLOCK && recorded < recording.length; i++) {
                    recording[recorded++] = left[i];
                    recording[recorded++] = right[i];
                }
            }
            return buffer;
        }

        // Keeps AHEAD seconds queued. A buffer whose time has passed before it was queued
        // is late; the music then resumes after the gap, the gap counted as missing blocks.
        function top_up() {
            if (start_time === null || audio === null) return;
            const now = audio.currentTime;
            while (start_time + next_frame / RATE < now + AHEAD) {
                let when = start_time + next_frame / RATE;
                if (when < now) {
                    stats.late_blocks++;
                    stats.missing_blocks += Math.ceil(((now - when) * RATE) / BLOCK);
                    start_time += now + 0.02 - when;
                    music_start = start_time;
                    when = now + 0.02;
                }
                const source = audio.createBufferSource();
                source.buffer = render_block();
                source.connect(audio.destination);
                source.start(when);
                next_frame += BLOCK;
                stats.blocks++;
                stats.audio_frames += BLOCK;
            }
        }

        stats.audio_path = 'main thread';
        return {
            play: () => {
                start_time = audio.currentTime + 0.02;
                music_start = start_time;
                top_up();
                // The page's thread is not held back by a hidden tab while it plays.
                timer = setInterval(top_up, 20);
            },
            stop: () => {
                clearInterval(timer);
                start_time = null;
            },
            frame: (now) => {
                top_up();
                show_heard_position(intro, now);
            },
            fetch_stats: () => Promise.resolve(),
        };
    }

    // Makes the music ready to play, within the viewer's click or key press that allows
    // sound: the context and the path the music takes. Resolves to false when the page gets
    // no sound: the intro then stays on its first scene, as the desktop intro does without a
    // sound server.
    /** @param {Intro} intro @param {{record_seconds?: number, main_thread?: boolean}} [options] */
    async function prepare(intro, {record_seconds = 0, main_thread = false} = {}) {
        changes = [];
        music_start = null;
        shown = 0;
        clear_stats();
        recording = null;
        recorded = 0;
        make_ready();
        try {
            audio = new AudioContext({sampleRate: RATE});
        } catch (error) {
            audio = null;
            return false;
        }
        audio.resume().catch(() => {});
        try {
            if (audio.audioWorklet && !main_thread && ready.vectors)
                // make_ready has made the module.
                path = await worklet_path(
                    intro, /** @type {Uint8Array<ArrayBuffer>} */ (ready.wasm), record_seconds);
            else
                path = main_thread_path(intro, record_seconds);
            return true;
        } catch (error) {
            stop();
            return false;
        }
    }

    // What needs no context, made before the viewer starts the intro: the worklet's module,
    // and whether this browser has the WebAssembly vectors it uses (a browser without them
    // plays the music on the page's thread, whose module goes without).
    /** @type {{wasm: Uint8Array<ArrayBuffer> | null, vectors: boolean}} */
    const ready = {wasm: null, vectors: false};

    function make_ready() {
        if (ready.wasm !== null) return;
        ready.wasm = decode_base64(INTRO_AUDIO_WASM);
        ready.vectors = WebAssembly.validate(ready.wasm);
    }

    // The intro's first frame starts the music.
    function play() {
        if (path === null) return;
        path.play();
        playing = true;
    }

    // Once per frame, before the picture is composed, at the frame callback's time.
    function frame(now) {
        if (path !== null) path.frame(now);
    }

    function stop() {
        playing = false;
        if (path !== null) path.stop();
        path = null;
        if (audio !== null) audio.close().catch(() => {});
        audio = null;
    }

    // The measurements, fetched from the path, and the browser's own count of the times its
    // output ran dry, where it keeps one.
    async function fetch_stats() {
        if (audio !== null && audio.playbackStats)
            stats.underruns = audio.playbackStats.underrunEvents;
        // When the music's first frame was heard, on the page's clock.
        if (audio !== null && music_start !== null) {
            const now = performance.now();
            stats.music_heard_ms = now - 1000 * (heard_time(now) - music_start);
        }
        if (path !== null) await path.fetch_stats();
        return stats;
    }

    // The recorded sound so far: `count` interleaved floats from `first`.
    function recorded_part(first, count) {
        if (recording === null) return null;
        return recording.subarray(first, Math.max(first, Math.min(recorded, first + count)));
    }

    return {
        make_ready,
        prepare,
        play,
        frame,
        stop,
        fetch_stats,
        recorded_part,
        stats,
        // The context's state while the music plays.
        get state() { return playing && audio !== null ? audio.state : 'off'; },
        get recorded() { return recorded; },
    };
})();
