// The intro's entry: it takes no arguments and never returns; the exit status tells the outcome.
#include "app.h"            // start_up
#include "assets/release.h" // load_builtin_module

int main()
{
    start_up(load_builtin_module);
}
