// For the intro build whose uncork never reaches the sound server: the stream stays corked for
// as long as the program runs, so a test can take the server away from a corked stream.
#include <pulse/stream.h>

// Stands in for the library's own: the intro only ever uncorks, and that is what is held back.
extern "C" pa_operation* pa_stream_cork(pa_stream*, int, pa_stream_success_cb_t, void*)
{
    return nullptr;
}
