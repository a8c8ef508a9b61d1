/*
 * Queries and sets display power over an X connection that lives for one call, with both entry
 * points passing the same capability check first.
 */
#include "compat/window/Dpms.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace compatwindow
{
namespace
{
class CConnection
{
public:
  CConnection() : m_display(XOpenDisplay(nullptr)) {}
  ~CConnection()
  {
    if (m_display != nullptr)
      XCloseDisplay(m_display);
  }
  // A copy would close the same display twice.
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;

  Display* Get() const { return m_display; }

private:
  Display* m_display;
};

bool Capable(Display* display)
{
  int event = 0;
  int error = 0;
  // The null test must come first, as Xlib dereferences the display.
  return display != nullptr && DPMSQueryExtension(display, &event, &error) && DPMSCapable(display);
}
} // namespace

bool DpmsCapable()
{
  const CConnection connection;
  return Capable(connection.Get());
}

bool DpmsForceLevel(DpmsLevel level)
{
  const CConnection connection;
  Display* display = connection.Get();
  if (!Capable(display))
    return false;
  // Indexed by DpmsLevel, so the order must match: Off is 3 and picks DPMSModeOff.
  static constexpr CARD16 Levels[] = {DPMSModeOn, DPMSModeStandby, DPMSModeSuspend, DPMSModeOff};
  // The server rejects a forced level while DPMS is disabled, so enabling comes first.
  if (!DPMSEnable(display) || !DPMSForceLevel(display, Levels[static_cast<int>(level)]))
    return false;
  XSync(display, False);
  return true;
}

} // namespace compatwindow
