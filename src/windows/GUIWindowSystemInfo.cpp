/*
 * Fills numbered label controls with system information from a table of pages. Focusing a section
 * button sets m_section to its control id, and each frame looks up the page of that number and
 * writes its heading and lines. The storage section has no table entry: its lines come from the
 * media manager and are kept until the window closes. The close does not reset m_section, so the
 * window, which stays in memory, opens again on the same page.
 */
#include "windows/GUIWindowSystemInfo.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/services/CPUInfo.h"
#include "jobs/services/SysInfo.h"
#include "platform/win32/MediaManager.h"
#include "windows/FileManagerServices.h"

#include <string_view>

namespace
{

// Section numbers are also the control ids of the section buttons, so a focused id can be compared
// with them directly.
constexpr int SectionStorage = 94;
constexpr int SectionFirst = 94;
constexpr int SectionLast = 99;
constexpr int SectionPvr = 99;
constexpr int ControlHeading = 40;
constexpr int ControlFirstLine = 2;
constexpr int ControlLastLine = 11;
constexpr int ControlVersion = 52;
constexpr int ControlBuildDate = 53;
constexpr int PvrStarted = 5;

// One line of a page: the info by its name in the info manager's tables, or
// by id for the few that have no name a skin could use. A null format shows
// the info's text alone.
struct InfoLine
{
  int control;
  const char* format;
  int stringId;
  std::string_view name;
  int id = 0;
};

struct Page
{
  int section;
  int heading;
  std::vector<InfoLine> lines;
};

// Built on first use and shared by later frames. The line {2, "%s: %s", 158, ...} sets control 2
// to string 158, a colon and the value. Control ids must stay within 2 to 11, the range
// ClearInfoLines blanks, or a line would remain after the page changes.
const std::vector<Page>& Pages()
{
  static const std::vector<Page> pages = {
      {95,
       20154,
       {{2, "%s: %s", 158, "system.freememory"},
        {3, "%s: %s", 150, "network.ipaddress"},
        {4, "%s %s", 13287, "system.screenresolution"},
        {5, "%s %s", 13283, "system.osversioninfo"},
        {6, "%s: %s", 12390, "system.uptime"},
        {7, "%s: %s", 12394, "system.totaluptime"},
        {8, "%s: %s", 12395, "system.batterylevel"}}},
      {96,
       20158,
       {{2, nullptr, 0, "network.linkstate"},
        {3, "%s: %s", 149, "network.macaddress"},
        {4, "%s: %s", 150, "network.ipaddress"},
        {5, "%s: %s", 13159, "network.subnetmask"},
        {6, "%s: %s", 13160, "network.gatewayaddress"},
        {7, "%s: %s", 13161, "network.dns1address"},
        {8, "%s: %s", 20307, "network.dns2address"},
        {9, "%s %s", 13295, "system.internetstate"}}},
      {97,
       20159,
       {{2, nullptr, 0, "system.videoencoderinfo"},
        {3, "%s %s", 13287, "system.screenresolution"},
        {4, "%s %s", 22024, "", GUIINFO::SYSTEM_RENDER_VERSION}}},
      {98,
       20160,
       {{3, "%s %s", 22011, "system.cputemperature"},
        {4, "%s %s", 13284, "system.cpufrequency"},
        {5, "%s %s", 13271, "system.cpuusage"},
        {7, "%s: %s", 22012, "", GUIINFO::SYSTEM_TOTAL_MEMORY},
        {8, "%s: %s", 158, "system.freememory"}}},
      {99,
       19166,
       {{2, "%s: %s", 19120, "pvr.backendnumber"},
        {4, "%s: %s", 19012, "pvr.backendname"},
        {5, "%s: %s", 19114, "pvr.backendversion"},
        {6, "%s: %s", 19115, "pvr.backendhost"},
        {7, "%s: %s", 19116, "pvr.backenddiskspace"},
        {8, "%s: %s", 19019, "pvr.backendchannels"},
        {9, "%s: %s", 19163, "pvr.backendrecordings"},
        {10, "%s: %s", 19168, "pvr.backenddeletedrecordings"},
        {11, "%s: %s", 19025, "pvr.backendtimers"}}},
  };
  return pages;
}

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The name wins; the id counts only where the name is empty. Names are translated on each call, so
// once a frame for each named line shown.
int InfoId(CGUIInfoManager& info, const InfoLine& line)
{
  return line.name.empty() ? line.id : info.TranslateString(std::string(line.name));
}

} // namespace

CGUIWindowSystemInfo::CGUIWindowSystemInfo()
    : CGUIWindow(WindowSystemInfo, "SettingsSystemInfo.xml")
{
  SetLoadType(KEEP_IN_MEMORY);
}

CGUIWindowSystemInfo::~CGUIWindowSystemInfo() = default;

bool CGUIWindowSystemInfo::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      CGUIWindow::OnMessage(message);
      SetLabel(ControlVersion, "Pemtar " + CSysInfo::GetVersion());
      SetLabel(ControlBuildDate, CSysInfo::GetBuildDate());
      // The button of section 99 is enabled only when the PVR manager is in its started state at
      // the moment of opening.
      const bool pvr = GetServices<FileManagerServices>()->getPvrManagerState() == PvrStarted;
      CGUIMessage enable(pvr ? GuiMsgEnabled : GuiMsgDisabled, GetID(), SectionPvr);
      OnMessage(enable);
      return true;
    }
    case GuiMsgWindowDeinit:
      CGUIWindow::OnMessage(message);
      m_diskUsage.clear();
      return true;
    case GuiMsgFocused:
    {
      // The base class goes first, so that GetFocusedControlID already gives the newly focused
      // control. Focus outside 94 to 99 leaves the page as it is.
      CGUIWindow::OnMessage(message);
      const int focused = GetFocusedControlID();
      if (focused != m_section && focused >= SectionFirst && focused <= SectionLast)
      {
        ClearInfoLines();
        m_section = focused;
      }
      return true;
    }
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIWindowSystemInfo::SetLabel(int control, const std::string& text)
{
  CGUIMessage label(GuiMsgLabelSet, GetID(), control);
  label.SetLabel(text);
  OnMessage(label);
}

void CGUIWindowSystemInfo::ClearInfoLines()
{
  // Pages use different lines: going from 99, which fills 2 and 4 to 11, to 97, which fills 2 to
  // 4, would otherwise leave old text in 5 to 11.
  for (int control = ControlFirstLine; control <= ControlLastLine; ++control)
    SetLabel(control, "");
}

void CGUIWindowSystemInfo::SetInfoLine(int control, const char* format, int stringId, int info)
{
  const std::string value = CGUIInfoManager::GetInstance().GetLabel(info, 0);
  if (format == nullptr)
    SetLabel(control, value);
  else
    SetLabel(control, TextUtils::Format(format, Localized(stringId).c_str(), value.c_str()));
}

void CGUIWindowSystemInfo::FrameMove()
{
  if (m_section == SectionStorage)
  {
    SetLabel(ControlHeading, Localized(20155));
    // Lines once read are shown from memory on later frames; closing empties the list, so the next
    // opening reads the disk usage anew.
    if (m_diskUsage.empty())
      m_diskUsage = CMediaManager::GetInstance().GetDiskUsage();
    int control = ControlFirstLine;
    for (const std::string& line : m_diskUsage)
      SetLabel(control++, line);
    return;
  }
  for (const Page& page : Pages())
  {
    if (page.section != m_section)
      continue;
    SetLabel(ControlHeading, Localized(page.heading));
    if (m_section == 98)
      SetLabel(2, "CPU: " + g_cpuInfo.GetCPUModel());
    CGUIInfoManager& info = CGUIInfoManager::GetInstance();
    for (const InfoLine& line : page.lines)
      SetInfoLine(line.control, line.format, line.stringId, InfoId(info, line));
  }
}
