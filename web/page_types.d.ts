// What the page's scripts (page_sound.js, page_tests.js and page.js, poured into one script of
// page.html) use without making it themselves: what page.html holds and the intro that
// Emscripten compiles from browser_driver.cpp; and what the page offers its tests. Types
// only: the checker reads them, the page never holds them.

/** The music's WebAssembly module for the audio worklet, as base64 (page.html). */
declare const INTRO_AUDIO_WASM: string;
/** The intro's WebAssembly, as base64. */
declare const INTRO_WASM: string;

/** What the page takes from the intro's C++, written at build time (page_head.cpp). */
declare const INTRO_VALUES: {readonly output_rate: number; readonly width: number;
                             readonly height: number};

/**
 * Emscripten's factory of the intro, defined by the intro's script once the page runs it; the
 * page instantiates the intro's WebAssembly itself and hands it over.
 */
declare function create_intro(module: {
    instantiateWasm(imports: WebAssembly.Imports,
                    receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void):
        object
}): Promise<Intro>;

/**
 * The compiled intro: browser_driver.cpp's exports and views of its memory. Pointers are byte
 * offsets into that memory, 0 for none.
 */
interface Intro {
    HEAPU8: Uint8Array;
    HEAPF32: Float32Array;
    /** Start-up from the GL context on: 0, 1 without WebGL, 2 when the music cannot load. */
    _web_start_up(offline: number): number;
    /** Ready to start again from the first frame: 0, or 2 when the music cannot load. */
    _web_restart(): number;
    /** The intro's clock counts from this time of those web_frame is given (ms). */
    _web_begin(start_ms: number): void;
    /** One frame at the time of the music heard (ms). */
    _web_frame(now_ms: number): void;
    /** 1 once the intro's first frame has asked for the music, otherwise 0. */
    _web_sound_requested(): number;
    _web_set_order_position(position: number): void;
    /** The Player of the page's own sound path: 0, or 2 when the music cannot load. */
    _web_load_music(): number;
    /** The next `frames` frames of that Player, interleaved; 0 while the music does not play. */
    _web_render_audio(frames: number): number;
    _web_music_order_position(): number;
    _web_finish(): void;
    /** Test mode: the still at `seconds`, the frame at or just before it at the test's rate. */
    _web_offline_at(seconds: number): void;
    /** The picture just composed, RGBA, bottom row first. */
    _web_read_pixels(): number;
}

type PageState = 'loading' | 'waiting' | 'starting' | 'running' | 'ended' | 'failed' | 'test';

/** The page's own measurements: per-frame times and when the page got where (ms). */
interface PageStats {
    frames: number;
    /** What each frame's script took. */
    frame_ms: number[];
    /** Each frame callback's time. */
    frame_times: number[];
    /** The intro's time of each of those frames (s). */
    frame_clock: number[];
    /** The first scene's still shown. */
    loaded_ms: number | null;
    /** The last start asked for. */
    clicked_ms: number | null;
    /** The first frame after it. */
    started_ms: number | null;
}

/** What the page offers its tests and the intro's driver, as the global intro_page. */
interface IntroPage {
    load(): Promise<void>;
    /** Stops the intro and says why. */
    fail(text: string): void;
    /** With the sound's measurements of the last fetch_stats. */
    readonly stats: PageStats & Partial<SoundStats>;
    readonly state: PageState;
    /** The audio context's state while the music plays, otherwise 'off'. */
    readonly sound: AudioContextState | 'off';
    /** How many floats of the sound have been recorded. */
    readonly recorded: number;
    fetch_stats(): Promise<PageStats & SoundStats>;
    /** The picture at `seconds` as intro-capture --still draws it: RGBA, top row first, base64. */
    still(seconds: number): string;
    /** `count` recorded floats from `first`, as base64. */
    recording_part(first: number, count: number): string;
}
