#pragma once

#include <cstdint>

// Native handles as the window system passes them to the render system.
// A window is the SDL window; a monitor is its display index plus one, so
// that 0 stays "no monitor".
struct SDL_Window;
using HWND = SDL_Window*;
using HMONITOR = std::intptr_t;
