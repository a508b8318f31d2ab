// A program that brings two drivers of the picture; it must never link.
#include "scene/scene.h"

int main()
{
    compose_frame();
}
