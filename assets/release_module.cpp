// The music of the release that the program links, loaded by the engine.
#include "release.h"

LoadResult load_builtin_module()
{
    return load_player(RELEASE_MODULE, RELEASE_MODULE_SIZE);
}
