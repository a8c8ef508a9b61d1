/*
 * Starts SDL's video subsystem and stops there; no window is created here.
 */
#include "compat/window/Window.h"

#include <SDL.h>

void OpenWindow()
{
  SDL_Init(SDL_INIT_VIDEO);
}
