// The intro's entry: it takes no arguments and never returns; the exit status tells the outcome.
#include "app.h"
#include "assets/assets.h"

int main()
{
    start_up(load_builtin_module);
}
