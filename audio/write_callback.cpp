// Answering the server's write requests: every frame is rendered into the cleared frame
// buffer and copied into one block of the server's memory, written with one call.
#include <cstring>

#include "audio.h"
#include "internal.h"
#include "player/player.h"

namespace {

void render_frames(Player& player, uint8_t* block, size_t frames)
{
    for (size_t i = 0; i < frames; i++) {
        sound.frame_buffer[0] = 0.0f;
        sound.frame_buffer[1] = 0.0f;
        render_frame(player, sound.frame_buffer);
        std::memcpy(block + i * FRAME_BYTES, sound.frame_buffer, FRAME_BYTES);
    }
}

} // namespace

void stream_write_callback(pa_stream* stream, size_t nbytes, void*)
{
    if (stream == nullptr || nbytes == 0) return;
    if (!stream_reports_playing(stream)) return;
    Player* player = active_player.load(std::memory_order_acquire);
    if (player == nullptr) return;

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
        render_frames(*player, static_cast<uint8_t*>(block), block_bytes / FRAME_BYTES);
        // Without pre-buffering the server plays on from the uncork; the first block goes
        // where it reads now, or the frames it has already passed would be dropped.
        pa_seek_mode_t seek = sound.music_written ? PA_SEEK_RELATIVE : PA_SEEK_RELATIVE_ON_READ;
        sound.music_written = true;
        pa_stream_write(stream, block, block_bytes, nullptr, 0, seek);
        remaining -= block_bytes;
    }
}
