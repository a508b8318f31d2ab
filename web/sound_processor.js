// @ts-check
// The audio worklet's processor, run on the browser's audio thread from its own source text,
// which the page holds: it instantiates the music's WebAssembly module, which the page has
// compiled, and renders the song with its Player, silent until the page says play: from the
// song's start at once, or from a later frame at a context time, the Player rendered up to
// there first. It posts the context
// time of the music's first frame (for music that starts at a later frame, the time its
// first frame would have had), the Player's order position whenever it changes with the
// frame of the music where it does, its measurements when asked, and the recording once
// full.
'use strict';

const clock = () => (globalThis.performance ? performance.now() : Date.now());
// The Player renders this many frames at a time, from which Web Audio's far smaller
// blocks are served: one call into the engine, over runs eight times as long, costs
// much less than eight. The order position after them is said to change halfway through
// them: at most 11 ms from where it does.
const AHEAD_FRAMES = 1024;
// Rendering up to a later frame takes at most this many such runs a quantum, silent
// meanwhile: 128 times as fast as the music plays.
const CATCH_UP_RUNS = 16;
class IntroSound extends AudioWorkletProcessor {
    /** @param {{processorOptions: SoundProcessorOptions}} options */
    constructor(options) {
        super();
        const settings = options.processorOptions;
        /** @type {AudioEngine | null} */
        this.engine = null;
        this.playing = false;
        this.from_frame = 0;  // the frame the music plays from
        this.at_time = 0;     // and the context time it plays it at
        this.started = false;
        this.position = -1;
        this.rendered = 0;  // frames of the music rendered
        this.next_frame = -1;
        this.ahead = null;               // the frames rendered ahead, interleaved
        this.ahead_used = AHEAD_FRAMES;  // how many of them have been played
        this.late_ms = settings.late_ms;
        this.stats = {
            blocks: 0,
            late_blocks: 0,
            missing_blocks: 0,
            audio_ms: 0,
            audio_frames: 0,
            timed: !!globalThis.performance
        };
        this.recording =
            settings.record_floats > 0 ? new Float32Array(settings.record_floats) : null;
        this.recorded = 0;
        this.port.onmessage = (event) => {
            const message = event.data;
            if (typeof message === 'object') {
                this.playing = true;
                this.from_frame = message.play;
                this.at_time = message.at;
                this.started = false;
                this.next_frame = -1;  // the quanta while it was silent are none missing
            } else if (message === 'pause') {
                this.playing = false;
            } else if (message === 'stats')
                this.port.postMessage({stats: this.stats});
        };
        /** @param {WebAssembly.Instance} instance */
        const begin = (instance) => {
            const engine = /** @type {AudioEngine} */ (instance.exports);
            engine._initialize();
            if (engine.audio_start_up() !== 0) throw new Error('no module');
            this.engine = engine;
            this.port.postMessage({ready: true});
        };
        // The page hands over its module compiled, to be instantiated here at once: nothing
        // is compiled on the audio thread. Bytes, where a browser cannot hand a module over,
        // are compiled here.
        try {
            const code = settings.wasm;
            if (!(code instanceof Uint8Array))
                begin(new WebAssembly.Instance(code, {}));
            else
                WebAssembly.instantiate(code, {})
                    .then(({instance}) => begin(instance))
                    .catch(() => this.port.postMessage({ready: false}));
        } catch (error) {
            this.port.postMessage({ready: false});
        }
    }

    // Before the music plays from its frame: renders up to that frame, a part a quantum, and
    // waits for its time. Returns how many frames of this quantum stay silent: all of them
    // until then.
    /** @param {number} frames @returns {number} */
    wait_for_start(frames) {
        const engine = /** @type {AudioEngine} */ (this.engine);
        for (let runs = 0; runs < CATCH_UP_RUNS && this.rendered < this.from_frame; runs++) {
            const count = Math.min(AHEAD_FRAMES, this.from_frame - this.rendered);
            engine.audio_render(count);
            this.rendered += count;
            this.ahead_used = AHEAD_FRAMES;
        }
        if (this.rendered < this.from_frame) return frames;
        if (this.ahead_used < AHEAD_FRAMES) {
            // Already playing past that frame: it plays on from where it is.
            this.started = true;
            const next = this.rendered - AHEAD_FRAMES + this.ahead_used;
            this.port.postMessage({started: currentTime - next / sampleRate});
            return 0;
        }
        this.post_position(this.rendered);
        return Math.min(frames, Math.max(0, Math.ceil((this.at_time - currentTime) * sampleRate)));
    }

    /** @param {number} frame */
    post_position(frame) {
        const position = /** @type {AudioEngine} */ (this.engine).audio_order_position();
        if (position !== this.position) {
            this.position = position;
            this.port.postMessage({position, frame});
        }
    }

    /** @param {Float32Array[][]} inputs @param {Float32Array[][]} outputs */
    process(inputs, outputs) {
        if (this.engine === null || !this.playing) return true;  // silence
        const left = outputs[0][0];
        const right = outputs[0][1];
        const frames = left.length;
        const begun = clock();
        const silent = this.started ? 0 : this.wait_for_start(frames);
        left.fill(0, 0, silent);
        right.fill(0, 0, silent);
        for (let done = silent; done < frames;) {
            if (this.ahead_used === AHEAD_FRAMES) {
                // The engine renders into the same place every time, in a memory
                // that never grows: one view of it serves every render.
                const block = this.engine.audio_render(AHEAD_FRAMES);
                if (!this.started) {
                    this.started = true;
                    this.port.postMessage(
                        {started: currentTime + (done - this.rendered) / sampleRate});
                }
                this.post_position(this.rendered + AHEAD_FRAMES / 2);
                this.rendered += AHEAD_FRAMES;
                this.ahead ||= new Float32Array(this.engine.memory.buffer, block, 2 * AHEAD_FRAMES);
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
        // the device, or quanta the browser never asked for: its frame count ran on past
        // the quanta rendered. Now and then Chromium gives one quantum the previous one's
        // currentFrame and the next the right one again; no quantum is lost there.
        if (spent > this.late_ms) stats.late_blocks++;
        if (this.next_frame >= 0 && currentFrame > this.next_frame)
            stats.missing_blocks += Math.round((currentFrame - this.next_frame) / frames);
        this.next_frame = Math.max(this.next_frame, currentFrame) + frames;
        if (this.recording !== null) {
            // The music played, from its first frame on.
            const room = Math.min(frames - silent, (this.recording.length - this.recorded) / 2);
            for (let i = silent; i < silent + room; i++) {
                this.recording[this.recorded++] = left[i];
                this.recording[this.recorded++] = right[i];
            }
            if (this.recorded === this.recording.length) {
                // Handed over, not copied: copying seconds of sound here would hold up
                // the audio thread for quanta.
                this.port.postMessage({recording: this.recording}, [this.recording.buffer]);
                this.recording = null;
            }
        }
        return true;
    }
}
registerProcessor('intro-sound', IntroSound);
