// @ts-check
// The intro's music through Web Audio, on one of two paths: in an audio worklet from the
// music's own WebAssembly module, or, where a page has no audio worklet (one served over plain
// HTTP from elsewhere than this machine is no secure context) or its browser no WebAssembly
// vectors, rendered on the page's own thread and queued as buffers. Either way the intro's
// clock is the time of the music heard: it begins when the music's first sample is heard and
// stands still while the music does, and the picture is handed the order position of the
// music at that time. When the sound cannot start within a second the intro goes on without
// it on the page's clock, and a sound that starts later joins in where the intro has got to.
// What needs no audio context is made ready before the viewer starts the intro.
'use strict';

const intro_sound = (() => {
    const RATE = INTRO_VALUES.output_rate;
    // A sound not heard this long after the start leaves the intro to go on without it.
    const SILENT_AFTER_MS = 1000;
    // The longest an output timestamp is carried on along the page's clock: an older one is
    // that of an output that has stopped (a suspended context, a frozen page).
    const STAMP_AGE_MS = 100;
    // How far ahead of the moment it is asked for a sound that starts late is joined in: the
    // output's latency and the time to render the music up to there.
    const JOIN_AHEAD = 0.15;

    let intro = null;
    let options = {};
    let audio = null;       // the AudioContext
    let path = null;        // the path the music takes: play, join, pause, stop, frame, fetch_stats
    let connecting = null;  // the context and path being made
    let playing = false;    // the intro's first frame has asked for the music
    let recording = null;
    let recorded = 0;

    // What the tests read: the sound's cost, its late or missing blocks, and when the
    // picture was handed each new order position, in seconds of the music; cleared for
    // each start.
    const stats = /** @type {SoundStats} */ ({});
    function clear_stats() {
        Object.assign(stats, {
            audio_ms: 0,
            audio_frames: 0,
            blocks: 0,
            late_blocks: 0,
            missing_blocks: 0,
            switches: [],
            silent_ms: null,
            joined_ms: null,
        });
    }
    clear_stats();

    // Where the song's order position changes, by frame of the music, as far as it has been
    // rendered; and the context time at which the music's first frame is heard (where the
    // music joins in at a later frame, the time its first frame would have been).
    let changes = [];
    let music_start = null;
    let shown = 0;

    // The intro's clock: the time of the music heard, which stands still while the music
    // does. Until the music is first heard it stays at 0; when it is not heard within a
    // second of the start, the intro goes on without it on the page's clock (`silent`: the
    // page's time and the intro's when it did) until the sound joins in at `join_frame`.
    let started_ms = 0;
    let heard_once = false;
    let clock = 0;
    let silent = null;
    let join_frame = null;
    let page_music = null;  // the music rendered on the page's thread, when it is

    function position_changes(frame, position) {
        const last = changes.length ? changes[changes.length - 1].position : -1;
        if (position !== last) changes.push({frame, position});
    }

    const LATENCY_AGE_MS = 1000;
    const latency = {context: null, ms: 0, seconds: 0};
    // A fresh Firefox asked for the output's latency or timestamp just after a node is
    // connected to the destination or the music begins may stop the page's thread for good;
    // asked as the context first runs, before anything is connected to it, or a second after
    // the music began, it did not in forty starts each on a busy machine. So the browser is
    // asked once as the context first runs, and then not until the output has played this
    // long since it last started (a node connected, the music begun or joined in, the context
    // running again). Other browsers are asked as before: Chromium's timestamp keeps the
    // picture in step from the first frame, where the context's time less the latency asked
    // as it ran put the picture 45 ms ahead of the sound.
    const OUTPUT_STARTS_SECONDS = 1;
    const WAIT_FOR_OUTPUT = /\bFirefox\//.test(navigator.userAgent);
    let quiet_until = 0;  // the context time before which the browser is not asked

    let was_running = false;  // the context ran when last looked at

    // The output starts again: the browser is left alone until it has played a while.
    function output_starts() {
        if (audio !== null && WAIT_FOR_OUTPUT)
            quiet_until = audio.currentTime + OUTPUT_STARTS_SECONDS;
    }

    // Whether the context runs; one that runs again has started its output again.
    function context_runs() {
        const runs = audio !== null && audio.state === 'running';
        if (runs && !was_running) output_starts();
        was_running = runs;
        return runs;
    }

    /** @param {AudioContext} context @param {number} now */
    function ask_latency(context, now) {
        const seconds = context.outputLatency || context.baseLatency || 0;
        Object.assign(latency, {context, ms: now, seconds});
    }

    // The context time whose sound leaves the speakers at `now` on the page's clock: the
    // output's own timestamp carried on to `now`, for a moment at most, and never beyond
    // what the context has played less the output's latency. (Firefox stamps the sound
    // heard at the time it was played into the output, a latency early.) While the output
    // starts, the context's time less the latency last asked for.
    /** @param {number} now @returns {number} */
    function heard_time(now) {
        if (audio.currentTime < quiet_until) {
            const seconds = latency.context === audio ? latency.seconds : audio.baseLatency || 0;
            return audio.currentTime - seconds;
        }
        // The output's latency is asked for once a second at most: a browser may have to ask
        // its sound server for it.
        if (latency.context !== audio || now - latency.ms > LATENCY_AGE_MS) ask_latency(audio, now);
        let heard = audio.currentTime - latency.seconds;
        if (audio.getOutputTimestamp) {
            const stamp = audio.getOutputTimestamp();
            const age = Math.min(now - stamp.performanceTime, STAMP_AGE_MS) / 1000;
            if (stamp.performanceTime > 0) heard = Math.min(heard, stamp.contextTime + age);
        }
        return heard;
    }

    // The time of the music heard at `now`, or null while none is.
    /** @param {number} now @returns {number | null} */
    function music_heard(now) {
        if (!context_runs() || music_start === null) return null;
        const heard = heard_time(now) - music_start;
        return heard >= 0 ? heard : null;
    }

    // Hands the picture the order position of the music at `time`.
    /** @param {number} time */
    function show_position(time) {
        while (changes.length > 1 && changes[1].frame <= time * RATE) changes.shift();
        if (changes.length === 0 || changes[0].frame > time * RATE) return;
        const position = changes[0].position;
        if (position === shown) return;
        shown = position;
        intro._web_set_order_position(position);
        if (stats.switches.length < 1000) stats.switches.push({position, heard: time});
    }

    function decode_base64(text) {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // The music rendered on the page's thread from the page's own Player, in pieces after
    // each of which the order position is taken, said to change halfway through it: at
    // most 3 ms from where it does. Without buffers to fill it only advances, for the order
    // positions of an intro that goes on without sound.
    function music_on_page() {
        if (intro._web_load_music() !== 0) throw new Error('the music cannot be loaded');
        const PIECE = 256;
        const music = {
            next_frame: 0,  // the next frame to render
            /**
             * @param {number} frames
             * @param {Float32Array | null} [left] @param {Float32Array | null} [right]
             */
            render(frames, left = null, right = null) {
                for (let done = 0; done < frames; done += PIECE) {
                    const block = intro._web_render_audio(PIECE);
                    if (block === 0) break;
                    if (left !== null && right !== null) {
                        const heap = intro.HEAPF32;
                        for (let i = done, k = block >> 2; i < done + PIECE; i++) {
                            left[i] = heap[k++];
                            right[i] = heap[k++];
                        }
                    }
                    position_changes(
                        music.next_frame + PIECE / 2, intro._web_music_order_position());
                    music.next_frame += PIECE;
                }
            },
            /** @param {number} frame */
            advance_to(frame) {
                if (frame > music.next_frame) music.render(frame - music.next_frame);
            },
        };
        return music;
    }

    // The worklet's path; resolves once its Player is loaded, or throws when this browser or
    // page cannot have it.
    async function worklet_path(wasm, record_seconds) {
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
        const make_node = (code) => new AudioWorkletNode(audio, 'intro-sound', {
            numberOfInputs: 0,
            numberOfOutputs: 1,
            outputChannelCount: [2],
            processorOptions: {
                wasm: code,
                record_floats: 2 * Math.round(record_seconds * RATE),
                late_ms: 1000 * (audio.baseLatency || 0.01),
            },
        });
        // The compiled module where the browser hands one over to its worklet, else the bytes.
        const compiled = await ready.module;
        let node = null;
        try {
            node = make_node(compiled || wasm);
        } catch (error) {
            node = make_node(wasm);
        }
        let stats_asked = [];  // the calls waiting for the worklet's measurements
        await /** @type {Promise<void>} */ (new Promise((resolve, reject) => {
            // A worklet that never answers leaves the intro silent rather than unstarted.
            setTimeout(() => reject(new Error('the audio worklet does not answer')), 10000);
            node.port.onmessage = (event) => {
                const message = event.data;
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
        // A context held back is connected to once it runs, after its latency is asked for.
        let connected = false;
        const connect_node = () => {
            if (connected) return;
            node.connect(audio.destination);
            connected = true;
            output_starts();
        };
        if (audio.state === 'running') connect_node();
        stats.audio_path = 'worklet';
        return {
            play: () => {
                connect_node();
                output_starts();
                node.port.postMessage({play: 0, at: 0});
            },
            // The worklet renders its Player up to `frame` and plays on from there at the
            // context time `when`; the order positions up to there are the page's.
            join: (frame, when) => {
                connect_node();
                output_starts();
                music_start = null;
                node.port.postMessage({play: frame, at: when});
                return frame;
            },
            pause: () => node.port.postMessage('pause'),
            // How many times faster than it plays the worklet renders up to where it joins in,
            // with room to spare.
            catch_up_speed: 64,
            stop: () => node.disconnect(),
            frame: () => {},
            fetch_stats: () => new Promise((resolve) => {
                stats_asked.push(resolve);
                node.port.postMessage('stats');
            }),
        };
    }

    // The page's own path: the music is rendered ahead on this thread and queued in buffers
    // that play back to back from the moment it starts.
    function main_thread_path(record_seconds) {
        const music = page_music ||= music_on_page();
        const BLOCK = 2048;     // frames a buffer
        const AHEAD = 0.25;     // seconds queued ahead of the output
        let start_time = null;  // context time of the music's first frame
        let timer = null;
        let queued = new Set();  // the buffers queued and not yet played
        if (record_seconds > 0) recording = new Float32Array(2 * Math.round(record_seconds * RATE));

        function render_block() {
            const buffer = audio.createBuffer(2, BLOCK, RATE);
            const left = buffer.getChannelData(0);
            const right = buffer.getChannelData(1);
            const begun = performance.now();
            music.render(BLOCK, left, right);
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
            while (start_time + music.next_frame / RATE < now + AHEAD) {
                let when = start_time + music.next_frame / RATE;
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
                source.onended = () => queued.delete(source);
                queued.add(source);
                source.start(when);
                stats.blocks++;
                stats.audio_frames += BLOCK;
            }
        }

        // The music from the next frame to render on, at the context time `when`.
        function begin(when) {
            output_starts();
            start_time = when - music.next_frame / RATE;
            music_start = start_time;
            top_up();
            // The page's thread is not held back by a hidden tab while it plays.
            timer = setInterval(top_up, 20);
        }

        function pause() {
            clearInterval(timer);
            start_time = null;
            for (const source of queued) source.stop();
            queued.clear();
        }

        stats.audio_path = 'main thread';
        return {
            play: () => begin(audio.currentTime + 0.02),
            join: (frame, when) => {
                pause();
                music.advance_to(frame);
                begin(when);
                return music.next_frame;
            },
            pause,
            catch_up_speed: Infinity,
            stop: pause,
            frame: top_up,
            fetch_stats: () => Promise.resolve(),
        };
    }

    // Resolves once the context runs, or after `ms`. A context made within a click or key
    // press starts on its own and is not asked to resume; its worklet is made once its
    // output has started, so that the two starts do not run at once.
    /** @param {AudioContext} context @param {number} ms @returns {Promise<void>} */
    function running(context, ms) {
        if (context.state === 'running') return Promise.resolve();
        return new Promise((resolve) => {
            const timer = setTimeout(resolve, ms);
            context.addEventListener('statechange', () => {
                if (context.state !== 'running') return;
                clearTimeout(timer);
                resolve();
            });
        });
    }

    // Makes the context and the path the music takes; resolves to whether it has them. The
    // context is made within the viewer's click or key press, which allows sound.
    function connect() {
        was_running = false;
        try {
            audio = new AudioContext({sampleRate: RATE});
        } catch (error) {
            audio = null;
            return Promise.resolve(false);
        }
        const context = audio;
        connecting = (async () => {
            try {
                await running(context, SILENT_AFTER_MS);
                if (context.state === 'running' && WAIT_FOR_OUTPUT)
                    ask_latency(context, performance.now());
                const made = context.audioWorklet && !options.main_thread && ready.vectors ?
                    await worklet_path(ready.wasm, options.record_seconds || 0) :
                    main_thread_path(options.record_seconds || 0);
                if (context !== audio) return false;  // stopped meanwhile
                path = made;
                if (playing && silent === null) path.play();
                return true;
            } catch (error) {
                if (context === audio) {
                    audio.close().catch(() => {});
                    audio = null;
                }
                return false;
            } finally {
                connecting = null;
            }
        })();
        return connecting;
    }

    // Makes the music ready to play, within the viewer's click or key press: resolves to
    // whether the page has sound. Without it the intro goes on silently once a second has
    // passed.
    function prepare(the_intro, the_options = {}) {
        intro = the_intro;
        options = the_options;
        changes = [];
        music_start = null;
        shown = 0;
        clear_stats();
        recording = null;
        recorded = 0;
        started_ms = performance.now();
        heard_once = false;
        clock = 0;
        silent = null;
        join_frame = null;
        page_music = null;
        make_ready();
        return connect();
    }

    // What needs no context, made before the viewer starts the intro: the worklet's module,
    // compiled, and whether this browser has the WebAssembly vectors it uses (a browser without
    // them plays the music on the page's thread, whose module goes without).
    /**
     * @type {{wasm: Uint8Array<ArrayBuffer> | null, vectors: boolean,
     *         module: Promise<WebAssembly.Module | null>}}
     */
    const ready = {wasm: null, vectors: false, module: Promise.resolve(null)};

    function make_ready() {
        if (ready.wasm !== null) return;
        ready.wasm = decode_base64(INTRO_AUDIO_WASM);
        ready.vectors = WebAssembly.validate(ready.wasm);
        // Compiled here, off the page's thread, before the viewer starts the intro: the audio
        // thread only instantiates it, and does as little as it can while the output starts.
        const bytes = ready.wasm;
        ready.module =
            ready.vectors ? WebAssembly.compile(bytes).catch(() => null) : Promise.resolve(null);
    }

    // The intro's first frame starts the music.
    function play() {
        playing = true;
        if (path !== null) path.play();
    }

    // The intro goes on without sound from `now`, its order positions from the page's own
    // Player, until the sound joins in.
    /** @param {number} now */
    function go_silent(now) {
        silent = {ms: now, time: clock};
        stats.silent_ms = now;
        if (path !== null) path.pause();
        if (page_music === null) {
            try {
                page_music = music_on_page();
            } catch (error) {
                page_music = null;  // the positions stay where they are
            }
        }
        if (page_music !== null) page_music.advance_to(Math.floor(clock * RATE));
    }

    // The sound, ready and playing again, joins the silent intro a moment ahead of `now`.
    /** @param {number} now */
    function join(now) {
        // A context that runs only now is asked for its latency before the music is connected.
        if (latency.context !== audio && WAIT_FOR_OUTPUT) ask_latency(audio, now);
        const ahead = JOIN_AHEAD + clock / path.catch_up_speed;
        const frame = Math.ceil((clock + ahead) * RATE);
        // The page's Player, which the positions so far come from, is rendered up to there.
        if (page_music !== null) page_music.advance_to(frame);
        const at = page_music !== null ? page_music.next_frame : frame;
        const when = Math.max(heard_time(now) + ahead, audio.currentTime + 0.03);
        join_frame = path.join(at, when);
    }

    // Once per frame, before the picture is composed, at the frame callback's time: the
    // intro's time for the frame, in seconds.
    /** @param {number} now @returns {number} */
    function frame(now) {
        if (!playing) return clock;
        if (path !== null) path.frame(now);
        const heard = music_heard(now);
        if (silent !== null) {
            if (join_frame !== null && heard !== null && heard >= join_frame / RATE) {
                silent = null;
                join_frame = null;
                stats.joined_ms = now;
            } else {
                if (context_runs() && join_frame === null && path !== null) join(now);
                // Where the sound joins in, the picture waits for its first sample.
                const later = silent.time + (now - silent.ms) / 1000;
                clock = Math.max(
                    clock, join_frame === null ? later : Math.min(later, join_frame / RATE));
                if (join_frame === null && page_music !== null)
                    page_music.advance_to(Math.ceil(clock * RATE));
                show_position(clock);
                return clock;
            }
        }
        if (heard !== null) {
            heard_once = true;
            clock = Math.max(clock, heard);
        } else if (!heard_once && now - started_ms >= SILENT_AFTER_MS) {
            go_silent(now);
        }
        show_position(clock);
        return clock;
    }

    // A viewer's click or key press while the intro goes on without sound: tries again.
    function retry() {
        if (silent === null || connecting !== null) return;
        if (audio === null) {
            connect();
        } else {
            audio.resume().catch(() => {});
        }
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
        const now = performance.now();
        // When the music's first frame was heard, on the page's clock, once it has been.
        const heard = music_heard(now);
        stats.music_heard_ms = heard !== null ? now - 1000 * heard : null;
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
        retry,
        stop,
        fetch_stats,
        recorded_part,
        stats,
        // The context's state while the music plays.
        get state() { return playing && audio !== null ? audio.state : 'off'; },
        // Why the intro goes on without sound: 'blocked' when the browser holds its context
        // back, 'none' when it gives the page none; null while it has sound.
        get silent() {
            if (silent === null) return null;
            return audio !== null || connecting !== null ? 'blocked' : 'none';
        },
        get recorded() { return recorded; },
    };
})();
