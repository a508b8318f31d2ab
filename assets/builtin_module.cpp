// The module built into the programs, loaded by the engine.
#include "assets.h"

LoadResult load_builtin_module()
{
    return load_player(MODULE_XM, MODULE_XM_SIZE);
}
