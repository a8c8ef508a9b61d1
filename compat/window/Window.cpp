/*
 * Wraps SDL's video, window, cursor and clipboard calls in free functions that report failure
 * through a plain value such as false, 0, -1, nullptr or an empty string. InitVideo comes first
 * and sets s_started, which the display, cursor and clipboard functions check before they rely on
 * SDL; QuitVideo clears it again. Window functions mostly pass their handle straight to SDL after
 * a null check. Display queries share ValidDisplay and FromSdl, and the window's display is found
 * through the bounds of each display.
 */
#include "compat/window/Window.h"

#include "compat/window/EventWait.h"

#include <SDL.h>

namespace compatwindow
{
namespace
{
bool s_started = false;
// The cursor is visible while this is 0 or more. It is a count, so nested hide and show calls have
// to balance.
int s_cursorCounter = 0;

// Converts SDL's description of a mode. A format with 24 colour bits stored in 4 bytes is reported
// as 32 bits, while a packed 3-byte format stays at 24.
DisplayMode FromSdl(const SDL_DisplayMode& sdl)
{
  DisplayMode mode;
  mode.width = sdl.w;
  mode.height = sdl.h;
  mode.refreshRate = sdl.refresh_rate;
  mode.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(sdl.format));
  // 24-bit colour is carried in 32-bit pixels.
  if (mode.bitsPerPixel == 24 && SDL_BYTESPERPIXEL(sdl.format) == 4)
    mode.bitsPerPixel = 32;
  mode.interlaced = false; // the desktop drivers list progressive modes only
  return mode;
}

// The number of displays is asked for on each call, so an index kept from before a display was
// unplugged can become invalid. SDL's negative error result also makes the comparison fail.
bool ValidDisplay(int display)
{
  return s_started && display >= 0 && display < SDL_GetNumVideoDisplays();
}
} // namespace

// Repeated calls return true without starting SDL again, so a single QuitVideo ends the session
// however often this was called. After a failure s_started stays false and a later call tries
// anew.
bool InitVideo()
{
  if (s_started)
    return true;
  // The application runs its own screen saver and decides on minimising.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Keeps a full-screen window from being minimised by SDL when it loses the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Closing the last window makes SDL send SDL_QUIT as well, which Translate passes on as
  // EventKind::Quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return false;
  s_started = true;
  s_cursorCounter = 0;
  return true;
}

void QuitVideo()
{
  if (!s_started)
    return;
  ForgetSessionWindows();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // Shuts down every SDL subsystem, not just the two started here, and destroys the windows that
  // are left. Handles kept by callers are dead afterwards.
  SDL_Quit();
  s_started = false;
}

bool IsVideoStarted()
{
  return s_started;
}

std::string VideoDriver()
{
  if (!s_started)
    return "";
  const char* name = SDL_GetCurrentVideoDriver();
  return name != nullptr ? name : "";
}

int GetNumDisplays()
{
  if (!s_started)
    return 0;
  const int count = SDL_GetNumVideoDisplays();
  return count > 0 ? count : 0;
}

std::string GetDisplayName(int display)
{
  if (!ValidDisplay(display))
    return "";
  const char* name = SDL_GetDisplayName(display);
  return name != nullptr ? name : "";
}

bool GetDisplayBounds(int display, Rect& bounds)
{
  SDL_Rect rect;
  // The index is checked before SDL is asked, and bounds is written only on success.
  if (!ValidDisplay(display) || SDL_GetDisplayBounds(display, &rect) != 0)
    return false;
  bounds = {rect.x, rect.y, rect.w, rect.h};
  return true;
}

bool GetCurrentDisplayMode(int display, DisplayMode& mode)
{
  SDL_DisplayMode sdl;
  if (!ValidDisplay(display) || SDL_GetCurrentDisplayMode(display, &sdl) != 0)
    return false;
  mode = FromSdl(sdl);
  return true;
}

bool GetDesktopDisplayMode(int display, DisplayMode& mode)
{
  SDL_DisplayMode sdl;
  if (!ValidDisplay(display) || SDL_GetDesktopDisplayMode(display, &sdl) != 0)
    return false;
  mode = FromSdl(sdl);
  return true;
}

int GetNumDisplayModes(int display)
{
  if (!ValidDisplay(display))
    return 0;
  const int count = SDL_GetNumDisplayModes(display);
  return count > 0 ? count : 0;
}

bool GetDisplayMode(int display, int index, DisplayMode& mode)
{
  SDL_DisplayMode sdl;
  if (!ValidDisplay(display) || index < 0 || SDL_GetDisplayMode(display, index, &sdl) != 0)
    return false;
  mode = FromSdl(sdl);
  return true;
}

// Displays are tried in index order, so the lowest index wins where bounds overlap, as with
// mirrored screens. The result is -1 when the point lies on none or video is not started.
int GetDisplayAtPoint(int x, int y)
{
  for (int display = 0; display < GetNumDisplays(); ++display)
  {
    Rect bounds;
    if (GetDisplayBounds(display, bounds) && bounds.Contains(x, y))
      return display;
  }
  return -1;
}

HWND CreateWindow(const std::string& title, int x, int y, int width, int height, bool borderless)
{
  if (!s_started)
    return nullptr;
  // The window starts hidden, so it can be placed and set up before ShowWindow makes it visible.
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (borderless)
    flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width > 0 ? width : 1,
                                        height > 0 ? height : 1, flags);
  NoteSessionWindow(window);
  return window;
}

void DestroyWindow(HWND window)
{
  // Windows left at QuitVideo went with it.
  if (window != nullptr && s_started)
    SDL_DestroyWindow(window);
}

bool IsWindow(HWND window)
{
  return window != nullptr && s_started && SDL_GetWindowID(window) != 0;
}

void SetWindowBorderless(HWND window, bool borderless)
{
  if (window != nullptr)
    SDL_SetWindowBordered(window, borderless ? SDL_FALSE : SDL_TRUE);
}

bool IsWindowBorderless(HWND window)
{
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) != 0;
}

bool GetWindowRect(HWND window, Rect& rect)
{
  if (window == nullptr)
    return false;
  SDL_GetWindowPosition(window, &rect.x, &rect.y);
  SDL_GetWindowSize(window, &rect.w, &rect.h);
  return true;
}

// Sizes below 1 are raised to 1, as in CreateWindow, so an empty rectangle still leaves a window
// of one by one.
void SetWindowRect(HWND window, const Rect& rect)
{
  if (window == nullptr)
    return;
  SDL_SetWindowSize(window, rect.w > 0 ? rect.w : 1, rect.h > 0 ? rect.h : 1);
  SDL_SetWindowPosition(window, rect.x, rect.y);
}

void SetWindowPosition(HWND window, int x, int y)
{
  if (window != nullptr)
    SDL_SetWindowPosition(window, x, y);
}

void GetWindowBorders(HWND window, int& top, int& left, int& bottom, int& right)
{
  // The outputs are set at once, so they are defined on every path; a null or borderless window
  // simply has no borders.
  top = left = bottom = right = 0;
  if (window == nullptr || IsWindowBorderless(window))
    return;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
}

bool PaintWindowBlack(HWND window)
{
  if (window == nullptr)
    return false;
  // The surface belongs to the window and must not be freed here. It is fetched on each call
  // because a resize makes an earlier one invalid. SDL does not allow this surface together with a
  // renderer or 3D drawing on the same window.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr)
    return false;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  return SDL_UpdateWindowSurface(window) == 0;
}

void ShowWindow(HWND window)
{
  if (window != nullptr)
    SDL_ShowWindow(window);
}

void HideWindow(HWND window)
{
  if (window != nullptr)
    SDL_HideWindow(window);
}

void RaiseWindow(HWND window)
{
  if (window != nullptr)
    SDL_RaiseWindow(window);
}

void MinimizeWindow(HWND window)
{
  if (window != nullptr)
    SDL_MinimizeWindow(window);
}

void RestoreWindow(HWND window)
{
  if (window != nullptr)
    SDL_RestoreWindow(window);
}

bool IsWindowShown(HWND window)
{
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
}

bool IsWindowMinimized(HWND window)
{
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool HasInputFocus(HWND window)
{
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SetWindowAlwaysOnTop(HWND window, bool onTop)
{
  if (window != nullptr)
    SDL_SetWindowAlwaysOnTop(window, onTop ? SDL_TRUE : SDL_FALSE);
}

int GetWindowDisplay(HWND window)
{
  if (window == nullptr)
    return -1;
  Rect rect;
  GetWindowRect(window, rect);
  // The centre decides for a window that spans displays: at x = 1500 and 1000 wide its centre is
  // 2000, on the right-hand display when that begins at 1920. When the centre is on no display,
  // SDL chooses.
  const int atCentre = GetDisplayAtPoint(rect.x + rect.w / 2, rect.y + rect.h / 2);
  if (atCentre >= 0)
    return atCentre;
  return SDL_GetWindowDisplayIndex(window);
}

// Exclusive mode without a given mode uses the display mode the window already has. A given mode
// is set on the window before the switch, so the switch uses it.
bool SetWindowFullScreen(HWND window, FullScreenKind kind, const DisplayMode* mode)
{
  if (window == nullptr)
    return false;
  if (kind == FullScreenKind::Exclusive && mode != nullptr)
  {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode wanted{};
    wanted.w = mode->width;
    wanted.h = mode->height;
    wanted.refresh_rate = mode->refreshRate;
    SDL_DisplayMode closest;
    // SDL may answer with a larger mode than the one asked for, so width and height must match
    // exactly. The refresh rate may differ and the nearest one is accepted.
    if (display < 0 || SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr ||
        closest.w != mode->width || closest.h != mode->height)
    {
      // SDL has not failed when it merely found another size, so the message is set here for
      // GetLastError to return.
      SDL_SetError("no display mode %dx%d@%d", mode->width, mode->height, mode->refreshRate);
      return false;
    }
    if (SDL_SetWindowDisplayMode(window, &closest) != 0)
      return false;
  }
  Uint32 flags = 0;
  if (kind == FullScreenKind::Desktop)
    flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
  else if (kind == FullScreenKind::Exclusive)
    flags = SDL_WINDOW_FULLSCREEN;
  return SDL_SetWindowFullscreen(window, flags) == 0;
}

FullScreenKind GetWindowFullScreen(HWND window)
{
  if (window == nullptr)
    return FullScreenKind::Off;
  const Uint32 flags = SDL_GetWindowFlags(window);
  // The desktop flag contains the plain full-screen bit, so the whole mask is compared, and
  // compared first. Testing the plain bit first would report desktop full screen as exclusive.
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
    return FullScreenKind::Desktop;
  if ((flags & SDL_WINDOW_FULLSCREEN) != 0)
    return FullScreenKind::Exclusive;
  return FullScreenKind::Off;
}

int ShowCursor(bool show)
{
  // Starting from 0, two hides give -2; one show then gives -1 and the cursor stays hidden until
  // the next. The count moves even while video is stopped, but InitVideo sets it back to 0.
  s_cursorCounter += show ? 1 : -1;
  if (s_started)
    SDL_ShowCursor(s_cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return s_cursorCounter;
}

bool WarpCursor(int x, int y, int& oldX, int& oldY)
{
  if (!s_started)
    return false;
  int wasX = 0;
  int wasY = 0;
  // The position has to be read before the warp replaces it. The outputs are written only once the
  // warp has succeeded.
  SDL_GetGlobalMouseState(&wasX, &wasY);
  if (SDL_WarpMouseGlobal(x, y) != 0)
    return false;
  oldX = wasX;
  oldY = wasY;
  return true;
}

std::string GetClipboardText()
{
  if (!s_started || SDL_HasClipboardText() != SDL_TRUE)
    return "";
  char* text = SDL_GetClipboardText();
  if (text == nullptr)
    return "";
  // SDL hands over a buffer that the caller owns, so the text is copied first and the buffer then
  // released with SDL_free.
  std::string result = text;
  SDL_free(text);
  return result;
}

bool SetClipboardText(const std::string& text)
{
  return s_started && SDL_SetClipboardText(text.c_str()) == 0;
}

// SDL keeps its message until another replaces it, so it is meaningful only right after a failed
// call. Functions that refuse because video is not started set no message of their own.
std::string GetLastError()
{
  const char* error = SDL_GetError();
  return error != nullptr ? error : "";
}

} // namespace compatwindow
