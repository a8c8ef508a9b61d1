#pragma once

// Displays, display modes, windows, the cursor and the clipboard of the
// desktop session. Every call belongs on the thread that called InitVideo
// (the GUI thread); none of them takes a lock.

#include "compat/window/WindowHandle.h"

#include <string>

namespace compatwindow
{

struct Rect
{
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect& other) const = default;
};

struct DisplayMode
{
  int width = 0;
  int height = 0;
  int refreshRate = 0; // whole Hz; 0 when the driver does not know
  int bitsPerPixel = 0;
  bool interlaced = false;

  bool operator==(const DisplayMode& other) const = default;
};

// Starts the video and event subsystems once; later calls only report whether
// that worked. False when no video driver can run (no display server and no
// headless driver chosen through SDL_VIDEODRIVER=offscreen).
bool InitVideo();
// Ends what InitVideo started; windows still open are destroyed with it.
void QuitVideo();
bool IsVideoStarted();
// "x11", "wayland", "offscreen" ...; empty before InitVideo.
std::string VideoDriver();

// Displays are numbered from 0; display 0 is the primary one.
int GetNumDisplays();
// Empty when the driver gives no name.
std::string GetDisplayName(int display);
bool GetDisplayBounds(int display, Rect& bounds);
bool GetCurrentDisplayMode(int display, DisplayMode& mode);
bool GetDesktopDisplayMode(int display, DisplayMode& mode);
int GetNumDisplayModes(int display);
bool GetDisplayMode(int display, int index, DisplayMode& mode);
// The display holding the point in desktop coordinates, -1 when none.
int GetDisplayAtPoint(int x, int y);

// A window, hidden until ShowWindow. Position and size are those of the
// client area. A borderless window has no frame (a popup).
HWND CreateWindow(const std::string& title, int x, int y, int width, int height, bool borderless);
void DestroyWindow(HWND window);
bool IsWindow(HWND window);
void SetWindowBorderless(HWND window, bool borderless);
bool IsWindowBorderless(HWND window);
// The client area in desktop coordinates.
bool GetWindowRect(HWND window, Rect& rect);
void SetWindowRect(HWND window, const Rect& rect);
void SetWindowPosition(HWND window, int x, int y);
// The frame around the client area; all 0 when borderless or unknown.
void GetWindowBorders(HWND window, int& top, int& left, int& bottom, int& right);
// Fills the client area with black, for windows nothing draws into.
bool PaintWindowBlack(HWND window);
void ShowWindow(HWND window);
void HideWindow(HWND window);
void RaiseWindow(HWND window);
void MinimizeWindow(HWND window);
void RestoreWindow(HWND window);
bool IsWindowShown(HWND window);
bool IsWindowMinimized(HWND window);
bool HasInputFocus(HWND window);
void SetWindowAlwaysOnTop(HWND window, bool onTop);
// The display holding the window's centre, -1 when unknown.
int GetWindowDisplay(HWND window);

enum class FullScreenKind
{
  Off,
  Desktop, // a borderless window covering its display in the display's current mode
  Exclusive, // the display switches to the window's mode while the window has it
};
// mode, when given, is the mode an exclusive full-screen window uses; it must
// be one the display lists.
bool SetWindowFullScreen(HWND window, FullScreenKind kind, const DisplayMode* mode = nullptr);
FullScreenKind GetWindowFullScreen(HWND window);

// A display counter as the desktop keeps it: each show adds one, each hide
// takes one away, the cursor is visible while it is 0 or more. Returns the
// new counter.
int ShowCursor(bool show);
// Moves the mouse cursor to (x, y) in desktop coordinates and gives where it
// was. False, and nothing moves, when the driver cannot warp (offscreen).
// Unlike the rest, any thread: it only asks the X server, whose connection
// SDL opens for threads.
bool WarpCursor(int x, int y, int& oldX, int& oldY);

// The clipboard's text as UTF-8, empty when it holds none.
std::string GetClipboardText();
bool SetClipboardText(const std::string& text);

// The program file of the process that owns the desktop's active window, as
// the window manager names it (_NET_ACTIVE_WINDOW, _NET_WM_PID on X); ""
// when there is no X display, no active window or no process to it.
std::string GetForegroundProcessPath();

// The last error of the layer, for log lines.
std::string GetLastError();

} // namespace compatwindow
