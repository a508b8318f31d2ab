// The intro's entry: it takes no arguments and never returns; the exit status tells the outcome.
#include "app.h"

int main()
{
    start_up();
}
