// @ts-check
// Reads the PNG files that intro-capture writes (8-bit RGB or RGBA, not interlaced) into RGBA
// pixels, top row first; no other kind is needed here.
import {readFileSync} from 'node:fs';
import {inflateSync} from 'node:zlib';

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

export function read_png(path) {
    const file = readFileSync(path);
    if (file.readUInt32BE(0) !== 0x89504e47) throw new Error(`${path} is not a PNG file`);
    let width = 0, height = 0, channels = 0;
    const data = [];
    for (let at = 8; at < file.length;) {
        const length = file.readUInt32BE(at);
        const type = file.toString('latin1', at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const depth = body[8], colour = body[9], interlace = body[12];
            if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0)
                throw new Error(`${path}: only 8-bit RGB or RGBA PNG files are read here`);
            channels = colour === 2 ? 3 : 4;
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rows = new Uint8Array(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = y * stride;
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? rows[out + x - channels] : 0;
            const b = y > 0 ? rows[out - stride + x] : 0;
            const c = x >= channels && y > 0 ? rows[out - stride + x - channels] : 0;
            const value = line[x];
            let predicted = 0;
            if (filter === 1)
                predicted = a;
            else if (filter === 2)
                predicted = b;
            else if (filter === 3)
                predicted = (a + b) >> 1;
            else if (filter === 4)
                predicted = paeth(a, b, c);
            rows[out + x] = (value + predicted) & 0xff;
        }
    }
    const rgba = new Uint8Array(width * height * 4);
    for (let i = 0, j = 0; i < width * height; i++, j += channels) {
        rgba[4 * i] = rows[j];
        rgba[4 * i + 1] = rows[j + 1];
        rgba[4 * i + 2] = rows[j + 2];
        rgba[4 * i + 3] = channels === 4 ? rows[j + 3] : 255;
    }
    return {width, height, rgba};
}
