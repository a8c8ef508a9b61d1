#include "compat/window/Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <climits>
#include <string>

namespace compatwindow
{
namespace
{

// The first 32-bit item of a window property of any type; false when it is
// not set.
bool ReadCardinal(Display* display, ::Window window, const char* name, unsigned long& value)
{
  const Atom property = XInternAtom(display, name, True);
  if (property == None)
    return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success)
    return false;
  const bool found = data != nullptr && format == 32 && count == 1;
  if (found)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr)
    XFree(data);
  return found;
}

// A window named by the desktop may be gone by the time it is asked: its
// error ends the request, not the process.
int IgnoreError(Display*, XErrorEvent*)
{
  return 0;
}

} // namespace

std::string GetForegroundProcessPath()
{
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return "";
  const auto previousHandler = XSetErrorHandler(&IgnoreError);
  std::string path;
  unsigned long active = 0;
  unsigned long pid = 0;
  if (ReadCardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", active) &&
      active != None && ReadCardinal(display, active, "_NET_WM_PID", pid) && pid > 0)
  {
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
    if (length > 0)
      path.assign(target, static_cast<size_t>(length));
  }
  XSync(display, False);
  XSetErrorHandler(previousHandler);
  XCloseDisplay(display);
  return path;
}

} // namespace compatwindow
