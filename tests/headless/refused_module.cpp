// Module data no loader accepts, for the build of the intro that checks the exit status then.
#include "app/app.h"

namespace {
const uint8_t NOT_A_MODULE[] = "This is no module at all.";
}

const uint8_t* const BUILTIN_MODULE = NOT_A_MODULE;
const size_t BUILTIN_MODULE_SIZE = sizeof(NOT_A_MODULE) - 1;
