// What crosses between the page's sound (page_sound.js) and its audio worklet
// (sound_processor.js), and what the music's own WebAssembly module (audio_engine.cpp) offers
// the worklet. Types only: the checker reads them, the page never holds them.

/** The worklet's options, given once when the page makes its node. */
interface SoundProcessorOptions {
    /** The music's WebAssembly module. */
    wasm: Uint8Array;
    /** How many interleaved floats of the music to record from its first frame; 0: none. */
    record_floats: number;
    /** A block that takes longer than this many milliseconds to render is late. */
    late_ms: number;
}

/** What the page tells the worklet: start the music, or post the measurements. */
type PageToWorklet = 'play' | 'stats';

/** The worklet's measurements of its own blocks. */
interface WorkletStats {
    blocks: number;
    late_blocks: number;
    missing_blocks: number;
    /** Time spent rendering, in milliseconds. */
    audio_ms: number;
    audio_frames: number;
    /** Whether the worklet has a fine clock (performance.now) to measure audio_ms with. */
    timed: boolean;
}

/** The fields of every kind of message the worklet posts. */
interface WorkletMessageFields {
    /** Its Player is loaded (true) or cannot be (false). */
    ready: boolean;
    /** The context time of the music's first frame. */
    started: number;
    /** The song's order position, from `frame` of the music on. */
    position: number;
    frame: number;
    /** Its measurements, as asked for by 'stats'. */
    stats: WorkletStats;
    /** The recording, once full, handed over. */
    recording: Float32Array;
}

/** One kind of message: its own fields, and none of the other kinds'. */
type OnlyFields<Kind extends keyof WorkletMessageFields> = Pick<WorkletMessageFields, Kind> &
    {[Other in Exclude<keyof WorkletMessageFields, Kind>]?: never};

/** What the worklet posts to the page. */
type WorkletMessage = OnlyFields<'ready'> | OnlyFields<'started'> |
    OnlyFields<'position' | 'frame'> | OnlyFields<'stats'> | OnlyFields<'recording'>;

/** The exports of the music's WebAssembly module. Pointers are byte offsets into `memory`. */
interface AudioEngine {
    memory: WebAssembly.Memory;
    /** Runs the module's constructors; called once, first. */
    _initialize(): void;
    /** Loads the built-in module into the Player at the song's start: 0, or 1 when it cannot. */
    audio_start_up(): number;
    /** The next `frames` frames of the song, interleaved left and right; 0 when too many. */
    audio_render(frames: number): number;
    audio_order_position(): number;
}

/**
 * The sound's measurements, which the tests read: the worklet's, or those of the page's own
 * path, with when the picture was handed each new order position.
 */
interface SoundStats {
    audio_path?: 'worklet' | 'main thread';
    audio_ms: number;
    audio_frames: number;
    blocks: number;
    late_blocks: number;
    missing_blocks: number;
    /** Each new order position, and the seconds of the music heard when the picture got it. */
    switches: {position: number; heard: number}[];
    timed?: boolean;
    /** The browser's own count of the times its output ran dry, where it keeps one. */
    underruns?: number;
    /** When the music's first frame was heard, on the page's clock (ms). */
    music_heard_ms?: number;
}
