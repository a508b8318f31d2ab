// @ts-check
// The audio worklet's processor, run on the browser's audio thread from its own source text,
// which the page holds: it instantiates the music's WebAssembly module and renders the song
// with its Player, silent until the page says 'play'. It posts the context time of the
// music's first frame, the Player's order position whenever it changes with the frame of the
// music where it does, its measurements when asked, and the recording once full.
'use strict';

const clock = () => (globalThis.performance ? performance.now() : Date.now());
// The Player renders this many frames at a time, from which Web Audio's far smaller
// blocks are served: one call into the engine, over runs eight times as long, costs
// much less than eight. The order position after them is said to change halfway through
// them: at most 11 ms from where it does.
const AHEAD_FRAMES = 1024;
class IntroSound extends AudioWorkletProcessor {
    /** @param {{processorOptions: SoundProcessorOptions}} options */
    constructor(options) {
        super();
        const settings = options.processorOptions;
        /** @type {AudioEngine | null} */
        this.engine = null;
        this.playing = false;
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
            if (event.data === 'play')
                this.playing = true;
            else if (event.data === 'stats')
                this.port.postMessage({stats: this.stats});
        };
        WebAssembly.instantiate(settings.wasm, {})
            .then(({instance}) => {
                const engine = /** @type {AudioEngine} */ (instance.exports);
                engine._initialize();
                if (engine.audio_start_up() !== 0) throw new Error('no module');
                this.engine = engine;
                this.port.postMessage({ready: true});
            })
            .catch(() => this.port.postMessage({ready: false}));
    }

    /** @param {Float32Array[][]} inputs @param {Float32Array[][]} outputs */
    process(inputs, outputs) {
        if (this.engine === null || !this.playing) return true;  // silence
        const left = outputs[0][0];
        const right = outputs[0][1];
        const frames = left.length;
        const begun = clock();
        for (let done = 0; done < frames;) {
            if (this.ahead_used === AHEAD_FRAMES) {
                // The engine renders into the same place every time, in a memory
                // that never grows: one view of it serves every render.
                const block = this.engine.audio_render(AHEAD_FRAMES);
                if (this.rendered === 0)
                    this.port.postMessage({started: currentTime + done / sampleRate});
                const position = this.engine.audio_order_position();
                if (position !== this.position) {
                    this.position = position;
                    this.port.postMessage({position, frame: this.rendered + AHEAD_FRAMES / 2});
                }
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
            const room = Math.min(frames, (this.recording.length - this.recorded) / 2);
            for (let i = 0; i < room; i++) {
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
