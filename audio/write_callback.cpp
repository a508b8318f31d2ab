// Answering the server's write requests: the frames of each block of the server's memory are
// rendered in blocks into the stream's own buffer, copied in, and written with one call.
#include <pulse/rtclock.h>

#include <algorithm>
#include <cstring>

#include "audio.h"
#include "internal.h"
#include "player/player.h"

namespace {

// Through the stream's buffer, because nothing promises float alignment of the server's.
void render_block(Player& player, uint8_t* block, size_t frames)
{
    while (frames > 0) {
        const size_t count = std::min<size_t>(frames, RENDER_BLOCK_FRAMES);
        render_frames(player, sound.frames, static_cast<uint32_t>(count));
        std::memcpy(block, sound.frames, count * FRAME_BYTES);
        block += count * FRAME_BYTES;
        frames -= count;
    }
}

} // namespace

void stream_write_callback(pa_stream* stream, size_t nbytes, void*)
{
    if (stream == nullptr || nbytes == 0 || sound.stalled) return;
    if (!stream_reports_playing(stream)) return;
    Player* player = sound.player->load(std::memory_order_acquire);
    if (player == nullptr) return;
    // Nobody answered for longer than the server's buffer lasts (the process was stopped or
    // starved, or the server paused): the audio thread judges what became of the buffer
    // before anything more is written.
    const pa_usec_t now = pa_rtclock_now();
    if (sound.last_write != 0 && now - sound.last_write > sound.buffer_time) {
        sound.stalled = true;
        return;
    }

    // The server asks for whole frames; a stray partial frame is left unanswered.
    size_t remaining = nbytes - nbytes % FRAME_BYTES;
    while (remaining > 0) {
        void* block = nullptr;
        size_t block_bytes = remaining;
        if (pa_stream_begin_write(stream, &block, &block_bytes) < 0 || block == nullptr) return;
        if (block_bytes > remaining) block_bytes = remaining;
        block_bytes -= block_bytes % FRAME_BYTES;
        if (block_bytes == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        render_block(*player, static_cast<uint8_t*>(block), block_bytes / FRAME_BYTES);
        // Without pre-buffering the server plays on from the uncork; the first block goes
        // where it reads now, or the frames it has already passed would be dropped.
        pa_seek_mode_t seek = sound.last_write != 0 ? PA_SEEK_RELATIVE : PA_SEEK_RELATIVE_ON_READ;
        sound.last_write = now;
        pa_stream_write(stream, block, block_bytes, nullptr, 0, seek);
        remaining -= block_bytes;
    }
}
