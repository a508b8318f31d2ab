// The program plays the module built into it.
#include "app.h"
#include "assets/assets.h"

const uint8_t* const BUILTIN_MODULE = MODULE_XM;
const size_t BUILTIN_MODULE_SIZE = MODULE_XM_SIZE;
