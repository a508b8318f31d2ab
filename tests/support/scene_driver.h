// The picture's test driver: the tests set the frame clock themselves; the stream plays once
// the first frame asks for it only where a test lets music play.
#pragma once

struct TestStream {
    bool music;   // the first frame's request starts the stream
    bool playing; // what sound_stream_is_playing says
};
extern TestStream test_stream;
