// What the audio worklet's scope offers sound_processor.js, as far as it uses it: that scope
// is neither a window nor a worker, and TypeScript's libraries have no description of it.
// Types only.

declare const sampleRate: number;
/** The context time of the block being rendered, in seconds. */
declare const currentTime: number;
/** The frame of the context's timeline that the block being rendered begins at. */
declare const currentFrame: number;
/** Absent from some browsers' worklets: the processor asks globalThis first. */
declare var performance: {now(): number};

/** The worklet's end of the port to its node on the page. */
interface WorkletPort {
    onmessage: ((event: {data: PageToWorklet}) => void) | null;
    postMessage(message: WorkletMessage, transfer?: ArrayBuffer[]): void;
}

declare class AudioWorkletProcessor {
    readonly port: WorkletPort;
}

declare function registerProcessor(
    name: string, processor: new (options: {processorOptions: SoundProcessorOptions}) =>
                                  AudioWorkletProcessor & {
        process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
    }): void;

declare namespace WebAssembly {
    interface Memory {
        readonly buffer: ArrayBuffer;
    }
    interface Instance {
        readonly exports: object;
    }
    function instantiate(bytes: Uint8Array, imports: object): Promise<{instance: Instance}>;
}
