/*
 * Builds the table of screen modes from the displays the window layer reports, and keeps the main
 * window placed, sized and bordered to fit the chosen record. The base class queries and fills the
 * table in CDisplaySettings; the derived class enumerates monitors, owns the window handles and
 * switches display modes. Start-up fills the table first, then CreateNewWindow makes the window,
 * and later changes come through SetFullScreenEx or ResizeWindow. Those paths store the wanted
 * state in members and end in ResizeInternal, which compares that state with the real window.
 * Moves and sizes made here are noted beforehand, so that the matching messages can be told from
 * the user's own.
 */
#include "platform/win32/WinSystemWin32.h"

#include "compat/window/Window.h"
#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "gui/lib/Resolution.h"
#include "platform/win32/WinEventsWin32.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The flags that tell two modes of equal size apart when modes are listed. Other bits of a
// record's flags are masked out there, whereas SameMode compares the whole value.
constexpr uint32_t ModeFlagsMask = PresentFlagInterlaced | PresentFlagMode3DSbs |
                                   PresentFlagMode3DTb;

// Not an owner: it points at the object that registered last, and the destructor clears it if it
// still points there.
CWinSystemWin32* s_registered = nullptr;
// Last count returned by ShowCursor, shared by the whole process. ShowOSMouse takes zero or more
// as visible and a negative count as hidden.
int s_cursorCounter = 0;

std::string ToUtf8(const std::wstring& text)
{
  std::string utf8;
  CCharsetConverter::WideToUtf8(text, utf8, false);
  return utf8;
}

std::wstring ToWide(const std::string& text)
{
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(text, wide, false);
  return wide;
}

// 23, 29 and 59 Hz stand for the NTSC rates.
float ConvertRefreshRate(int rate)
{
  // The window layer gives whole numbers, so 59 becomes 60 / 1.001 = 59.94 and 23 becomes 24 /
  // 1.001 = 23.976. ChangeResolution cuts the fraction off again to get back to 59 or 23.
  if (rate == 23 || rate == 29 || rate == 59)
    return static_cast<float>((rate + 1) / 1.001);
  return static_cast<float>(rate);
}

CDisplaySettings& Table()
{
  return CDisplaySettings::Get();
}

int TableSize()
{
  return static_cast<int>(Table().ResolutionInfoSize());
}

// Overscan, subtitle position and pixel ratio are left out on purpose: a record whose values there
// have been adjusted still counts as the same mode. Comparing the rates exactly works for
// enumerated records because they all went through ConvertRefreshRate.
bool SameMode(const CDisplayResolution& a, const CDisplayResolution& b)
{
  return a.screen == b.screen && a.width == b.width && a.height == b.height &&
         a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight &&
         a.refreshRate == b.refreshRate && a.flags == b.flags;
}

// MonitorDetails counts displays from 1, with 0 for a position on no display, while the window
// layer counts from 0. A monitor value of 2 gives display 1, and 0 gives -1.
int DisplayOf(const MonitorDetails& monitor)
{
  return static_cast<int>(monitor.monitor) - 1;
}

bool AlwaysOnTop()
{
  return CAdvancedSettings::GetInstance().alwaysOnTop;
}

// The first record from the desktops on that belongs to the screen.
ResolutionIndex FirstRecordOfScreen(int screen)
{
  // Starting at ResDesktop skips the record of the windowed mode, which has a screen number too
  // but describes no display mode.
  const int size = TableSize();
  for (int i = ResDesktop; i < size; ++i)
  {
    if (Table().GetResolutionInfo(i).screen == screen)
      return i;
  }
  return ResInvalid;
}
} // namespace

// Calibrations come after the update because filling a record resets its overscan, subtitle
// position and pixel ratio; in the other order the update would overwrite them.
bool CWinSystemBase::InitWindowSystem()
{
  UpdateResolutions();
  CDisplaySettings::Get().ApplyCalibrations();
  return true;
}

bool CWinSystemBase::UseLimitedColor()
{
  // The pointer is kept once the lookup succeeds, so the setting object has to outlive later
  // calls. Until then the lookup is repeated on each call and the answer is false. The value
  // itself is read afresh each time, so a changed setting takes effect at once.
  static const CSettingBool* setting = nullptr;
  if (setting == nullptr)
  {
    setting = dynamic_cast<const CSettingBool*>(
        CSettings::Get().GetSetting(CSettings::SETTING_VIDEOSCREEN_LIMITEDRANGE));
    if (setting == nullptr)
      return false;
  }
  return setting->GetValue();
}

void CWinSystemBase::UpdateResolutions()
{
  // Works on a copy of the record and writes it back, so a width, height or subtitle position that
  // is already set survives. Zero counts as unset: a blank record becomes 720x480 with subtitles
  // at 0.965 * 480 = 463, rounded down.
  CDisplayResolution window = Table().GetResolutionInfo(ResWindow);
  window.fullScreen = false;
  if (window.width == 0)
    window.width = 720;
  if (window.height == 0)
    window.height = 480;
  window.screenWidth = window.width;
  window.screenHeight = window.height;
  if (window.subtitles == 0)
    window.subtitles = static_cast<int>(0.965 * window.height);
  window.pixelRatio = 1.0f;
  window.mode = "Windowed";
  Table().SetResolutionInfo(ResWindow, window);
}

void CWinSystemBase::SetWindowResolution(int width, int height)
{
  CDisplayResolution window = Table().GetResolutionInfo(ResWindow);
  window.width = width;
  window.height = height;
  window.screenWidth = width;
  window.screenHeight = height;
  // Unlike UpdateResolutions, this replaces subtitle position and overscan even when they were
  // set, since values for the old size would not fit the new one. A height of 720 gives 694.
  window.subtitles = static_cast<int>(0.965 * height);
  window.overscan = {0, 0, width, height};
  Table().SetResolutionInfo(ResWindow, window);
}

// Fills the record passed in and leaves the table alone; the caller stores it. Fields not assigned
// here keep what the caller had in them.
void CWinSystemBase::UpdateDesktopResolution(CDisplayResolution& newRes, int screen, int width,
                                             int height, float refreshRate, uint32_t flags)
{
  newRes.overscan = {0, 0, width, height};
  newRes.fullScreen = true;
  newRes.screen = screen;
  newRes.width = width;
  newRes.height = height;
  newRes.screenWidth = width;
  newRes.screenHeight = height;
  newRes.subtitles = static_cast<int>(0.965 * height);
  newRes.flags = flags;
  newRes.pixelRatio = 1.0f;
  newRes.refreshRate = refreshRate;

  char text[64];
  std::snprintf(text, sizeof(text), "%dx%d", width, height);
  std::string mode = text;
  // A rate of 1 or less counts as unknown and drops both the rate and the closing words. For
  // 1920x1080 at 59.94 Hz, interlaced, on screen 1, the name becomes "1920x1080@ 59.94i #2 - Full
  // Screen"; screen 0 gets no number.
  if (refreshRate > 1)
  {
    std::snprintf(text, sizeof(text), "@ %.2f", refreshRate);
    mode += text;
  }
  if ((flags & PresentFlagInterlaced) != 0)
    mode += "i";
  if ((flags & PresentFlagMode3DTb) != 0)
    mode += "tab";
  if ((flags & PresentFlagMode3DSbs) != 0)
    mode += "sbs";
  if (screen > 0)
    mode += " #" + std::to_string(screen + 1);
  if (refreshRate > 1)
    mode += " - Full Screen";
  newRes.mode = mode;
}

// Lists the screen's desktop mode first, then its other modes merged by size and mode flags, so
// that several refresh rates share one entry. An unknown screen gives an empty list.
std::vector<DisplayScreenMode> CWinSystemBase::ScreenResolutions(int screen, float refreshRate)
{
  std::vector<DisplayScreenMode> modes;
  const ResolutionIndex desktop = FirstRecordOfScreen(screen);
  if (desktop == ResInvalid)
    return modes;
  const CDisplayResolution desktopInfo = Table().GetResolutionInfo(desktop);
  modes.push_back({desktopInfo.screenWidth, desktopInfo.screenHeight,
                   desktopInfo.flags & ModeFlagsMask, desktop});

  std::vector<DisplayScreenMode> others;
  std::vector<float> rates;
  const int size = TableSize();
  for (int i = desktop + 1; i < size; ++i)
  {
    const CDisplayResolution info = Table().GetResolutionInfo(i);
    if (info.screen != screen)
      continue;
    const uint32_t flags = info.flags & ModeFlagsMask;
    const auto same = std::find_if(others.begin(), others.end(), [&](const DisplayScreenMode& m) {
      return m.screenWidth == info.screenWidth && m.screenHeight == info.screenHeight &&
             m.flags == flags;
    });
    if (same == others.end())
    {
      others.push_back({info.screenWidth, info.screenHeight, flags, i});
      continue;
    }
    // An entry normally points at the first record found for its size. A later record with exactly
    // the requested rate takes its place: with records at 60 and 50 Hz and 50 requested, the index
    // moves to the second. A request of 0 leaves the first one standing.
    if (refreshRate > 0 && info.refreshRate == refreshRate)
      same->index = i;
  }
  // The desktop entry stays out of the sort, which keeps it at the front whatever its size.
  std::sort(others.begin(), others.end(),
            [](const DisplayScreenMode& a, const DisplayScreenMode& b) {
              if (a.screenWidth != b.screenWidth)
                return a.screenWidth < b.screenWidth;
              if (a.screenHeight != b.screenHeight)
                return a.screenHeight < b.screenHeight;
              return a.flags < b.flags;
            });
  modes.insert(modes.end(), others.begin(), others.end());
  return modes;
}

// Collects the distinct rates of one size and flag combination in ascending order, the desktop
// record included. When two records share a rate, the index of the earlier one is kept.
std::vector<DisplayRefreshRate> CWinSystemBase::RefreshRates(int screen, int width, int height,
                                                             uint32_t flags)
{
  std::vector<DisplayRefreshRate> rates;
  const int size = TableSize();
  for (int i = ResDesktop; i < size; ++i)
  {
    const CDisplayResolution info = Table().GetResolutionInfo(i);
    if (info.screen != screen || info.screenWidth != width || info.screenHeight != height ||
        (info.flags & ModeFlagsMask) != (flags & ModeFlagsMask))
      continue;
    const bool known = std::any_of(rates.begin(), rates.end(), [&](const DisplayRefreshRate& r) {
      return r.refreshRate == info.refreshRate;
    });
    if (!known)
      rates.push_back({info.refreshRate, i});
  }
  std::stable_sort(rates.begin(), rates.end(),
                   [](const DisplayRefreshRate& a, const DisplayRefreshRate& b) {
                     return a.refreshRate < b.refreshRate;
                   });
  return rates;
}

// Picks the rate nearest to that of the screen's desktop. With a desktop at 60 Hz and a choice of
// 50 and 59.94, the distances are 10 and 0.06, so 59.94 wins. On a tie the earlier entry stays,
// and an empty list gives a default-built result.
DisplayRefreshRate CWinSystemBase::DefaultRefreshRate(int screen,
                                                      const std::vector<DisplayRefreshRate>& rates)
{
  if (rates.empty())
    return {};
  const ResolutionIndex desktop = FirstRecordOfScreen(screen);
  // Without a desktop record the target is 0, so the search ends at the lowest rate in the list.
  const float wanted = desktop != ResInvalid ? Table().GetResolutionInfo(desktop).refreshRate
                                             : 0.0f;
  DisplayRefreshRate best = rates.front();
  float bestDistance = std::fabs(best.refreshRate - wanted);
  for (const DisplayRefreshRate& rate : rates)
  {
    const float distance = std::fabs(rate.refreshRate - wanted);
    if (distance == 0.0f)
      return rate;
    if (distance < bestDistance)
    {
      best = rate;
      bestDistance = distance;
    }
  }
  return best;
}

CWinSystemWin32::CWinSystemWin32() = default;

CWinSystemWin32::~CWinSystemWin32()
{
  // Another instance may have registered since; its pointer must be left alone.
  if (s_registered == this)
    s_registered = nullptr;
  for (HWND blank : m_blankWindows)
    compatwindow::DestroyWindow(blank);
  m_blankWindows.clear();
  if (m_hWnd != nullptr)
  {
    // The event layer has to drop its handler while the handle still names a window, so this comes
    // before the window is destroyed.
    CWinEventsWin32::OnWindowDestroyed(m_hWnd);
    compatwindow::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
  m_monitors.clear();
}

void CWinSystemWin32::RegisterWithDisplaySettings()
{
  s_registered = this;
}

CWinSystemWin32* CWinSystemWin32::Registered()
{
  return s_registered;
}

namespace
{

// The window layer falls back to drawing off screen when the display it was
// told of cannot be reached; the user must learn why no window shows.
void NoteUnreachableDisplay()
{
  if (compatwindow::VideoDriver() != "offscreen")
    return;
  // Someone who asked for the offscreen driver by name knows why no window shows, so the warning
  // is kept for the case where it was a fallback.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && std::string(chosen) == "offscreen")
    return;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An unset variable comes back as null, which must not reach a %s; it is logged as empty text
  // instead.
  CLog::Log(LOGWARNING,
            "%s - no display server answers (DISPLAY=%s, WAYLAND_DISPLAY=%s): drawing with the "
            "offscreen video driver",
            "CWinSystemWin32::InitWindowSystem", x11 != nullptr ? x11 : "",
            wayland != nullptr ? wayland : "");
}

} // namespace

bool CWinSystemWin32::InitWindowSystem()
{
  // A failed start of the video subsystem is logged but does not end the function. The result
  // depends on the base class and on whether enumeration found a monitor.
  if (!compatwindow::InitVideo())
    CLog::Log(LOGERROR, "%s - unable to start the video subsystem: %s",
              "CWinSystemWin32::InitWindowSystem", compatwindow::GetLastError().c_str());
  else
    NoteUnreachableDisplay();
  // Registration precedes the filling of the table and stays in place even when this function then
  // returns false.
  RegisterWithDisplaySettings();
  if (!CWinSystemBase::InitWindowSystem())
    return false;
  if (m_monitors.empty())
  {
    CLog::Log(LOGERROR, "%s - no suitable monitor found, aborting...",
              "CWinSystemWin32::InitWindowSystem");
    return false;
  }
  return true;
}

bool CWinSystemWin32::DestroyWindowSystem()
{
  // Gives the display its desktop mode back but leaves the windows alone; the destructor destroys
  // those.
  RestoreDesktopResolution(m_screen);
  return true;
}

// Rebuilds the list from nothing, so pointers handed out by GetMonitor before this call are no
// longer valid. m_primaryMonitor is an index into the new list and stays -1 if display 0 gives no
// mode.
void CWinSystemWin32::EnumerateMonitors()
{
  m_monitors.clear();
  m_primaryMonitor = -1;
  const int count = compatwindow::GetNumDisplays();
  const std::wstring cardName = ToWide(compatwindow::VideoDriver());
  for (int display = 0; display < count; ++display)
  {
    compatwindow::DisplayMode mode;
    // The current mode is preferred and the desktop mode is the fallback. A display that reports
    // neither is left out, so a position in m_monitors need not equal the display number.
    if (!compatwindow::GetCurrentDisplayMode(display, mode) &&
        !compatwindow::GetDesktopDisplayMode(display, mode))
      continue;
    MonitorDetails details;
    const std::string name = compatwindow::GetDisplayName(display);
    details.monitorName = name.empty() ? L"Dummy Monitor" : ToWide(name);
    details.cardName = cardName;
    details.deviceName = L"\\\\.\\DISPLAY" + std::to_wstring(display + 1);
    CLog::Log(LOGNOTICE, "Found screen: %s on %s, adapter %d.", ToUtf8(details.monitorName).c_str(),
              ToUtf8(details.cardName).c_str(), display);
    details.screenWidth = mode.width;
    details.screenHeight = mode.height;
    details.refreshRate = mode.refreshRate;
    details.bitsPerPixel = mode.bitsPerPixel;
    details.interlaced = mode.interlaced;
    compatwindow::Rect bounds;
    if (compatwindow::GetDisplayBounds(display, bounds))
    {
      // The display is looked up by its top-left corner and stored plus one, which leaves 0 for a
      // corner that lies on no display. A second display starting at x = 1920 is thus stored as 2.
      const int at = compatwindow::GetDisplayAtPoint(bounds.x, bounds.y);
      details.monitor = at >= 0 ? at + 1 : 0;
    }
    // A placeholder: UpdateResolutions gives out the real screen numbers once the whole list is
    // known.
    details.screenNumber = 0;
    // The desktop lists its primary display first.
    if (display == 0)
      m_primaryMonitor = static_cast<int>(m_monitors.size());
    m_monitors.push_back(details);
  }
}

// Works in three passes: the primary desktop at ResDesktop, then the desktops of the other
// screens, then the additional modes of all monitors. The desktops go in before the modes because
// DesktopResolution and RestoreDesktopResolution look for them right behind ResDesktop.
void CWinSystemWin32::UpdateResolutions()
{
  CWinSystemBase::UpdateResolutions();
  EnumerateMonitors();
  if (m_monitors.empty())
    return;

  if (m_primaryMonitor >= 0)
  {
    MonitorDetails& primary = m_monitors[m_primaryMonitor];
    primary.screenNumber = 0;
    CDisplayResolution desktop = Table().GetResolutionInfo(ResDesktop);
    UpdateDesktopResolution(desktop, 0, primary.screenWidth, primary.screenHeight,
                            ConvertRefreshRate(primary.refreshRate),
                            primary.interlaced ? uint32_t{PresentFlagInterlaced} : 0u);
    Table().SetResolutionInfo(ResDesktop, desktop);
    CLog::Log(LOGNOTICE, "Primary mode: %s", desktop.mode.c_str());
  }

  // Number 0 belongs to the primary, so the others count from 1 in list order. With monitors A, B,
  // C and B as primary, A becomes screen 1 and C screen 2.
  int screen = 1;
  for (int i = 0; i < static_cast<int>(m_monitors.size()); ++i)
  {
    if (i == m_primaryMonitor)
      continue;
    MonitorDetails& monitor = m_monitors[i];
    monitor.screenNumber = screen++;
    CDisplayResolution res;
    UpdateDesktopResolution(res, monitor.screenNumber, monitor.screenWidth, monitor.screenHeight,
                            ConvertRefreshRate(monitor.refreshRate),
                            monitor.interlaced ? uint32_t{PresentFlagInterlaced} : 0u);
    // Enumerating again refreshes a screen's desktop record in its place
    // instead of appending it a second time.
    const ResolutionIndex place = ResDesktop + monitor.screenNumber;
    // The size test guards the first run, when the place does not exist yet. If the place holds a
    // record of a different screen, that record is left untouched and the desktop is added as a
    // new one.
    if (place < TableSize() && Table().GetResolutionInfo(place).screen == monitor.screenNumber)
      Table().SetResolutionInfo(place, res);
    else
      Table().AddResolutionInfo(res);
    CLog::Log(LOGNOTICE, "Secondary mode: %s", res.mode.c_str());
  }

  for (const MonitorDetails& monitor : m_monitors)
  {
    const int display = DisplayOf(monitor);
    const int count = compatwindow::GetNumDisplayModes(display);
    for (int n = 0; n < count; ++n)
    {
      compatwindow::DisplayMode mode;
      if (!compatwindow::GetDisplayMode(display, n, mode))
        break;
      // Modes of other colour depths are skipped, since a record has no field set here that could
      // tell them apart.
      if (mode.bitsPerPixel != 32)
        continue;
      CDisplayResolution res;
      UpdateDesktopResolution(res, monitor.screenNumber, mode.width, mode.height,
                              ConvertRefreshRate(mode.refreshRate),
                              mode.interlaced ? uint32_t{PresentFlagInterlaced} : 0u);
      // The whole table is searched before adding, so the desktop's own mode is not entered twice
      // and a repeated enumeration adds nothing that is already there.
      bool known = false;
      const int size = TableSize();
      for (int i = 0; i < size && !known; ++i)
        known = SameMode(Table().GetResolutionInfo(i), res);
      if (!known)
        Table().AddResolutionInfo(res);
      CLog::Log(LOGNOTICE, "Additional mode: %s", res.mode.c_str());
    }
  }
}

// An unknown screen number yields the primary monitor, so the result may carry a different
// screenNumber from the one asked for. Null comes back only when there is no primary either. The
// pointer leads into m_monitors and lasts until the next enumeration.
const MonitorDetails* CWinSystemWin32::GetMonitor(int screen) const
{
  for (const MonitorDetails& monitor : m_monitors)
  {
    if (monitor.screenNumber == screen)
      return &monitor;
  }
  if (m_primaryMonitor >= 0 && m_primaryMonitor < static_cast<int>(m_monitors.size()))
  {
    CLog::LogFunction(LOGDEBUG, "CWinSystemWin32::GetMonitor",
                      "no monitor found for screen %i, will use primary screen %i", screen,
                      m_monitors[m_primaryMonitor].screenNumber);
    return &m_monitors[m_primaryMonitor];
  }
  CLog::LogFunction(LOGERROR, "CWinSystemWin32::GetMonitor", "no monitor found for screen %i",
                    screen);
  return nullptr;
}

// Position and size come from the window layer at the time of the call, not from the table, so a
// mode change just made is taken into account. The right and bottom edges are origin plus size: x
// = 1920 with width 1280 gives x2 = 3200. On failure the rectangle is a default-built one.
CRect CWinSystemWin32::ScreenRect(int screen) const
{
  const MonitorDetails* details = GetMonitor(screen);
  if (details == nullptr)
  {
    CLog::LogFunction(LOGERROR, "CWinSystemWin32::ScreenRect", "no monitor found for screen %i",
                      screen);
    return {};
  }
  compatwindow::Rect bounds;
  if (!compatwindow::GetDisplayBounds(DisplayOf(*details), bounds))
  {
    CLog::Log(LOGERROR, "%s : EnumDisplaySettings failed with %d", "CWinSystemWin32::ScreenRect",
              -1);
    return {};
  }
  return CRect(static_cast<float>(bounds.x), static_cast<float>(bounds.y),
               static_cast<float>(bounds.x + bounds.w), static_cast<float>(bounds.y + bounds.h));
}

bool CWinSystemWin32::CreateNewWindow(const std::string& name, bool fullScreen,
                                      const CDisplayResolution& res, WinEventHandler userFunction)
{
  // Stored before the window exists because ResizeInternal below reads its target from these
  // members.
  m_width = res.width;
  m_height = res.height;
  m_fullScreen = fullScreen;
  m_screen = res.screen;

  if (!compatwindow::InitVideo())
  {
    CLog::Log(LOGERROR, "%s : RegisterClass failed with %d", "CWinSystemWin32::CreateNewWindow",
              -1);
    return false;
  }
  HWND window = compatwindow::CreateWindow(name, 0, 0, m_width, m_height, fullScreen);
  if (window == nullptr)
  {
    CLog::Log(LOGERROR, "%s : CreateWindow failed with %d", "CWinSystemWin32::CreateNewWindow", -1);
    CLog::Log(LOGDEBUG, "%s : %s", "CWinSystemWin32::CreateNewWindow",
              compatwindow::GetLastError().c_str());
    return false;
  }
  m_hWnd = window;
  // The handler is attached before the window is resized and shown, so that messages caused by
  // those steps already find it.
  CWinEventsWin32::OnWindowCreated(window, userFunction, this);
  m_windowCreated = true;

  CreateBlankWindows();
  // The window was created at 0, 0 with its final size. ResizeInternal does not compare positions,
  // so without the force it could find nothing to do and leave the window in the corner.
  ResizeInternal(true);
  compatwindow::ShowWindow(m_hWnd);
  return true;
}

bool CWinSystemWin32::CreateBlankWindows()
{
  // Makes one window fewer than there are monitors, as the main window covers one itself. They
  // start as 1x1 and get their real place in BlankNonActiveMonitors. After a failure the ones made
  // so far stay in the list and are destroyed with the others.
  for (size_t i = 1; i < m_monitors.size(); ++i)
  {
    HWND blank = compatwindow::CreateWindow("", 0, 0, 1, 1, true);
    if (blank == nullptr)
    {
      CLog::Log(LOGERROR, "%s : CreateWindowEx failed with %d",
                "CWinSystemWin32::CreateBlankWindows", -1);
      return false;
    }
    compatwindow::SetWindowAlwaysOnTop(blank, true);
    m_blankWindows.push_back(blank);
  }
  return true;
}

bool CWinSystemWin32::BlankNonActiveMonitors(bool blank)
{
  if (m_blankWindows.empty())
    return false;
  if (!blank)
  {
    for (HWND window : m_blankWindows)
      compatwindow::HideWindow(window);
    return true;
  }
  // Walks the screen numbers while stepping over the one in use. With three monitors and m_screen
  // = 1 the two windows go to screens 0 and 2; with m_screen = 0 they go to 1 and 2.
  int screen = m_screen == 0 ? 1 : 0;
  for (HWND window : m_blankWindows)
  {
    const CRect rect = ScreenRect(screen);
    compatwindow::SetWindowRect(window,
                                {static_cast<int>(rect.x1), static_cast<int>(rect.y1),
                                 static_cast<int>(rect.Width()), static_cast<int>(rect.Height())});
    compatwindow::ShowWindow(window);
    compatwindow::PaintWindowBlack(window);
    ++screen;
    if (screen == m_screen)
      ++screen;
  }
  // The blank windows are topmost and have just been shown, so the main window is brought to the
  // front again last.
  compatwindow::RaiseWindow(m_hWnd);
  return true;
}

// True for a real window and also for full screen when the setting asks for a borderless window in
// its place.
bool CWinSystemWin32::WantsWindowedDisplay(bool fullScreen)
{
  return !fullScreen || CSettings::Get().GetBool(CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN);
}

bool CWinSystemWin32::SetFullScreen(bool fullScreen, const CDisplayResolution& res,
                                    bool blankOtherDisplays)
{
  return SetFullScreenEx(fullScreen, res, blankOtherDisplays, false);
}

bool CWinSystemWin32::SetFullScreenEx(bool fullScreen, const CDisplayResolution& res,
                                      bool blankOtherDisplays, bool forceResChange)
{
  // Stays set while the mode and window change, so code that reads it can tell that the change is
  // under way. No path returns between here and the reset at the end.
  m_alteringWindow = true;
  const bool fake = CSettings::Get().GetBool(CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN);
  const char* mode = !fullScreen ? "windowed" : (fake ? "windowed fullscreen" : "true fullscreen");
  CLog::Log(LOGDEBUG, "%s (%s) on screen %d with size %dx%d, refresh %f%s",
            "CWinSystemWin32::SetFullScreenEx", mode, res.screen, res.width, res.height,
            static_cast<double>(res.refreshRate),
            (res.flags & PresentFlagInterlaced) != 0 ? "i" : "");

  bool forceResize = false;
  // The screen being left gets its desktop mode back, which has to happen while m_screen still
  // names it. The resize is forced because two screens may have the same size, and then a size
  // comparison alone would not move the window.
  if (res.screen != m_screen)
  {
    RestoreDesktopResolution(m_screen);
    forceResize = true;
  }

  // Remembers where the window stood, so a later return to windowed mode can put it back there.
  // This must run before m_fullScreen is overwritten, and going from full screen to full screen
  // leaves the remembered position alone.
  if (m_hWnd != nullptr && !m_fullScreen && fullScreen)
  {
    compatwindow::Rect client;
    if (compatwindow::GetWindowRect(m_hWnd, client))
    {
      m_left = client.x;
      m_top = client.y;
      m_validWindowedPosition = true;
    }
    else
      CLog::Log(LOGERROR, "%s : GetWindowInfo failed with %d", "CWinSystemWin32::SetFullScreenEx",
                -1);
  }

  m_fullScreen = fullScreen;
  m_screen = res.screen;
  m_width = res.width;
  m_height = res.height;
  m_blankOtherDisplays = blankOtherDisplays;

  // Comes before the resize so that ScreenRect measures the display in its new mode. The result is
  // not checked: if the change fails, the window is still fitted to whatever mode the display has.
  if (fullScreen && fake)
    ChangeResolution(res, forceResChange);

  ResizeInternal(forceResize);
  BlankNonActiveMonitors(m_blankOtherDisplays);
  m_alteringWindow = false;
  return true;
}

bool CWinSystemWin32::IsOnScreen(const CRect& rect, int screen) const
{
  const MonitorDetails* details = GetMonitor(screen);
  if (details == nullptr)
    return false;
  // The centre decides: a window reaching from x = 1800 to 2200 belongs to the display that
  // contains x = 2000, even though part of it lies elsewhere.
  const int centreX = static_cast<int>((rect.x1 + rect.x2) / 2);
  const int centreY = static_cast<int>((rect.y1 + rect.y2) / 2);
  return compatwindow::GetDisplayAtPoint(centreX, centreY) == DisplayOf(*details);
}

// Brings the real window in line with m_fullScreen, m_screen, m_width, m_height and the stored
// position. Returns false if there is no window or its rectangle cannot be read.
bool CWinSystemWin32::ResizeInternal(bool forceResize)
{
  if (m_hWnd == nullptr)
    return false;

  const bool borderless = m_fullScreen;
  CRect target;
  if (m_fullScreen)
    target = ScreenRect(m_screen);
  else
  {
    target = CRect(static_cast<float>(m_left), static_cast<float>(m_top),
                   static_cast<float>(m_left + m_width), static_cast<float>(m_top + m_height));
    // Without a remembered position, or when the window's centre would fall outside the wanted
    // screen, the window is centred there. On a screen 1920 wide starting at 0, a width of 1280
    // gives 960 - 640 = 320 for the left edge, and the result is kept in m_left and m_top.
    if (!m_validWindowedPosition || !IsOnScreen(target, m_screen))
    {
      const CRect screen = ScreenRect(m_screen);
      m_left = static_cast<int>(screen.x1) + (static_cast<int>(screen.Width()) / 2 - m_width / 2);
      m_top = static_cast<int>(screen.y1) + (static_cast<int>(screen.Height()) / 2 - m_height / 2);
      target = CRect(static_cast<float>(m_left), static_cast<float>(m_top),
                     static_cast<float>(m_left + m_width), static_cast<float>(m_top + m_height));
    }
  }

  compatwindow::Rect current;
  if (!compatwindow::GetWindowRect(m_hWnd, current))
  {
    CLog::Log(LOGERROR, "%s : GetWindowInfo failed with %d", "CWinSystemWin32::ResizeInternal", -1);
    return false;
  }
  const bool currentBorderless = compatwindow::IsWindowBorderless(m_hWnd);
  const int targetWidth = static_cast<int>(target.Width());
  const int targetHeight = static_cast<int>(target.Height());
  // Size and border are compared but not position, so a caller that needs a pure move has to pass
  // forceResize.
  if (!forceResize && current.w == targetWidth && current.h == targetHeight &&
      currentBorderless == borderless)
    return true;

  CLog::Log(LOGDEBUG, "%s - resizing due to size change (%d,%d,%d,%d%s)->(%d,%d,%d,%d%s)",
            "CWinSystemWin32::ResizeInternal", current.x, current.y, current.x + current.w,
            current.y + current.h, currentBorderless ? " fullscreen" : "",
            static_cast<int>(target.x1), static_cast<int>(target.y1), static_cast<int>(target.x2),
            static_cast<int>(target.y2), borderless ? " fullscreen" : "");

  // Read once, before any change: both full-screen steps below depend on the state the window
  // started in.
  const compatwindow::FullScreenKind kind = compatwindow::GetWindowFullScreen(m_hWnd);
  // Full screen is left first, so that border, size and position are then applied to an ordinary
  // window.
  if (!m_fullScreen && kind != compatwindow::FullScreenKind::Off)
    compatwindow::SetWindowFullScreen(m_hWnd, compatwindow::FullScreenKind::Off);
  compatwindow::SetWindowBorderless(m_hWnd, borderless);
  compatwindow::SetWindowAlwaysOnTop(m_hWnd, !m_fullScreen && AlwaysOnTop());
  // The expected position and size are noted before SetWindowRect, since the messages it causes
  // are matched against them by ConsumeOwnMove and ConsumeOwnResize. Nothing is noted for a part
  // that stays the same, as that would leave an expectation no message answers.
  if (current.x != static_cast<int>(target.x1) || current.y != static_cast<int>(target.y1))
    m_ownMove = std::make_pair(static_cast<int>(target.x1), static_cast<int>(target.y1));
  if (current.w != targetWidth || current.h != targetHeight)
    m_ownSize = std::make_pair(targetWidth, targetHeight);
  compatwindow::SetWindowRect(m_hWnd, {static_cast<int>(target.x1), static_cast<int>(target.y1),
                                       targetWidth, targetHeight});
  // Applied only to a window that started out of full screen, so the exclusive mode that
  // ChangeResolution may have set is not replaced by the desktop kind.
  if (m_fullScreen && kind == compatwindow::FullScreenKind::Off)
    compatwindow::SetWindowFullScreen(m_hWnd, compatwindow::FullScreenKind::Desktop);
  compatwindow::ShowWindow(m_hWnd);
  if (m_fullScreen)
    compatwindow::RaiseWindow(m_hWnd);
  return true;
}

bool CWinSystemWin32::ChangeResolution(const CDisplayResolution& res, bool forceChange)
{
  const MonitorDetails* details = GetMonitor(res.screen);
  if (details == nullptr)
    return false;
  const int display = DisplayOf(*details);
  const bool interlaced = (res.flags & PresentFlagInterlaced) != 0;
  // Cutting off the fraction turns 59.94 back into the 59 that the window layer reports, so the
  // comparisons below can match.
  const int refresh = static_cast<int>(res.refreshRate);

  compatwindow::DisplayMode current;
  // Skips the switch when the display already runs the wanted mode. If the current mode cannot be
  // read, or the caller forces it, the change goes ahead.
  if (compatwindow::GetCurrentDisplayMode(display, current) && !forceChange &&
      current.width == res.width && current.height == res.height &&
      current.refreshRate == refresh && current.interlaced == interlaced)
    return true;

  // A display takes another mode only for a full-screen window of ours; the
  // desktop gets its own mode back when the window leaves it.
  compatwindow::DisplayMode desktop;
  const bool toDesktop = compatwindow::GetDesktopDisplayMode(display, desktop) &&
                         desktop.width == res.width && desktop.height == res.height &&
                         desktop.refreshRate == refresh;
  bool changed = false;
  // Without a window no mode can be set, so the call then succeeds only if the desktop's own mode
  // was asked for.
  if (m_hWnd != nullptr)
  {
    if (toDesktop)
    {
      // A window that is not in exclusive full screen holds no foreign mode, so there is nothing
      // to undo and this counts as success without a call. Otherwise switching to the desktop kind
      // releases the mode.
      changed = compatwindow::GetWindowFullScreen(m_hWnd) !=
                    compatwindow::FullScreenKind::Exclusive ||
                compatwindow::SetWindowFullScreen(m_hWnd, compatwindow::FullScreenKind::Desktop);
    }
    else
    {
      compatwindow::DisplayMode wanted;
      wanted.width = res.width;
      wanted.height = res.height;
      wanted.refreshRate = refresh;
      wanted.interlaced = interlaced;
      changed = compatwindow::SetWindowFullScreen(m_hWnd, compatwindow::FullScreenKind::Exclusive,
                                                  &wanted);
    }
  }
  else
    changed = toDesktop;
  if (!changed)
  {
    CLog::Log(LOGERROR, "%s : ChangeDisplaySettingsEx failed with %d",
              "CWinSystemWin32::ChangeResolution", -1);
    return false;
  }
  return true;
}

// Looks for the screen's desktop record among the first GetNumScreens() records from ResDesktop
// on. If none belongs to the screen, the primary desktop's record is used. When the display
// already has that mode, ChangeResolution returns early.
bool CWinSystemWin32::RestoreDesktopResolution(int screen)
{
  ResolutionIndex desktop = ResDesktop;
  for (int i = 0; i < GetNumScreens(); ++i)
  {
    if (Table().GetResolutionInfo(ResDesktop + i).screen == screen)
    {
      desktop = ResDesktop + i;
      break;
    }
  }
  return ChangeResolution(Table().GetResolutionInfo(desktop), false);
}

// The same search as in RestoreDesktopResolution, but it returns the index; ResDesktop is the
// answer for an unknown screen.
ResolutionIndex CWinSystemWin32::DesktopResolution(int screen)
{
  for (int i = 0; i < GetNumScreens(); ++i)
  {
    if (Table().GetResolutionInfo(ResDesktop + i).screen == screen)
      return ResDesktop + i;
  }
  return ResDesktop;
}

bool CWinSystemWin32::ResizeWindow(int newWidth, int newHeight, int newLeft, int newTop)
{
  m_width = newWidth;
  m_height = newHeight;
  // A position of zero or less means "keep the stored one", separately for left and top.
  if (newLeft > 0)
    m_left = newLeft;
  if (newTop > 0)
    m_top = newTop;
  ResizeInternal(false);
  return true;
}

// Centres on the primary desktop's record, whichever screen the window is on, and measures from 0,
// 0. The new position is also stored, so the next windowed resize starts from it.
bool CWinSystemWin32::CenterWindow()
{
  const CDisplayResolution desktop = Table().GetResolutionInfo(ResDesktop);
  m_left = desktop.width / 2 - m_width / 2;
  m_top = desktop.height / 2 - m_height / 2;
  compatwindow::SetWindowPosition(m_hWnd, m_left, m_top);
  return true;
}

bool CWinSystemWin32::Show(bool raise)
{
  if (m_hWnd == nullptr)
    return false;
  // The topmost state is refreshed only together with raising; a plain show leaves the stacking
  // order to the window layer.
  if (raise)
    compatwindow::SetWindowAlwaysOnTop(m_hWnd, !m_fullScreen && AlwaysOnTop());
  compatwindow::ShowWindow(m_hWnd);
  if (raise)
    compatwindow::RaiseWindow(m_hWnd);
  return true;
}

bool CWinSystemWin32::Minimize()
{
  compatwindow::MinimizeWindow(m_hWnd);
  return true;
}

bool CWinSystemWin32::Restore()
{
  compatwindow::RestoreWindow(m_hWnd);
  return true;
}

bool CWinSystemWin32::Hide()
{
  compatwindow::HideWindow(m_hWnd);
  return true;
}

void CWinSystemWin32::ShowOSMouse(bool show)
{
  // ShowCursor counts calls, so repeated hides would need as many shows to undo. Testing the last
  // count prevents that: from 0, a hide that returns -1 makes further hides do nothing, and a
  // single show brings the count back to 0.
  if (!show && s_cursorCounter >= 0)
    s_cursorCounter = compatwindow::ShowCursor(false);
  else if (show && s_cursorCounter < 0)
    s_cursorCounter = compatwindow::ShowCursor(true);
}

void CWinSystemWin32::NotifyAppFocusChange(bool focused)
{
  // In full screen, regaining focus also brings the window to the front; a normal window keeps its
  // place in the stack.
  if (m_fullScreen && focused && m_hWnd != nullptr)
    compatwindow::RaiseWindow(m_hWnd);
}

// Translates the window layer's display number into the screen number used in the table. If the
// window is on no known display, the primary's is tried, and 0 is the last resort.
int CWinSystemWin32::GetCurrentScreen()
{
  int display = compatwindow::GetWindowDisplay(m_hWnd);
  if (display < 0 && m_primaryMonitor >= 0)
    display = DisplayOf(m_monitors[m_primaryMonitor]);
  for (const MonitorDetails& monitor : m_monitors)
  {
    if (DisplayOf(monitor) == display)
      return monitor.screenNumber;
  }
  return 0;
}

// Tells whether a reported position is the one ResizeInternal asked for. The expectation is
// dropped whether it matches or not, so it covers a single message: after a move to 320, 180, the
// first report of 320, 180 counts as own and a second one does not.
bool CWinSystemWin32::ConsumeOwnMove(int x, int y)
{
  const bool own = m_ownMove && *m_ownMove == std::make_pair(x, y);
  m_ownMove.reset();
  return own;
}

// Works like ConsumeOwnMove, but is kept apart from it because a resize may change the size
// without the position, or the reverse.
bool CWinSystemWin32::ConsumeOwnResize(int width, int height)
{
  const bool own = m_ownSize && *m_ownSize == std::make_pair(width, height);
  m_ownSize.reset();
  return own;
}

std::string CWinSystemWin32::GetClipboardText()
{
  return compatwindow::GetClipboardText();
}
