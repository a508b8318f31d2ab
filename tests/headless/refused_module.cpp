// The intro as built, but playing module data that no loader accepts: it must end with the
// status of a module that cannot be loaded.
#include "app/app.h"

namespace {

const uint8_t NOT_A_MODULE[] = "This is no module at all.";

LoadResult load_refused_module()
{
    return load_player(NOT_A_MODULE, sizeof(NOT_A_MODULE) - 1);
}

} // namespace

int main()
{
    start_up(load_refused_module);
}
