// The GL 1.x calls of the picture, drawn on WebGL: the layer defines them itself, so the
// scene's code builds as it stands.
#pragma once

// Compiles the layer's program and makes its buffers; once, on the current WebGL context.
// With report_unimplemented, every call, switch or mode that the layer leaves undrawn is said
// once on the console.
void init_fixed_function(bool report_unimplemented);
