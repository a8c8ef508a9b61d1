/*
 * Runs the full-screen video window: it turns actions into seeks, dialogs and window changes, and
 * draws the video with information rows over it. OnAction collects typed digits into a time code,
 * and a later select, play, pause or step action turns that code into a seek. FrameMove runs the
 * timers and refills the rows, and several sources share the same few controls, so the order in
 * which it writes decides what shows. Process, Render and RenderEx then place the renderer's two
 * passes around the skin's controls. Window init and deinit switch the graphics context in and out
 * of full-screen video, each followed by a renderer update.
 */
#include "video/windows/GUIWindowFullScreen.h"

#include "core/FrameClock.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "dialogs/PlayerOsdServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/lib/PointerEventRecord.h"
#include "jobs/services/CPUInfo.h"
#include "paths/PathUtils.h"
#include "player/core/VideoReferenceClock.h"
#include "player/video/RenderManager.h"
#include "rendering/RenderSystemBase.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "video/windows/GUIDialogVideoOSD.h"
#include "video/windows/VideoWindowsServices.h"

#include <cstdarg>
#include <cstdio>

namespace
{

// Control ids that the skin's window must use for the rows. The names tell only the codec use:
// RowAudio also carries the view mode's name and the typed time, and RowVideo and RowGeneral carry
// the picture's sizes.
constexpr int RowAudio = 10;
constexpr int RowVideo = 11;
constexpr int RowGeneral = 12;
// Shown and hidden along with the rows: FrameMove turns it on whenever at least one row is up.
constexpr int RowGroup = 0;
constexpr int LabelSeekTime = 22;
constexpr int ProgressSeek = 23;
constexpr int LabelCaching = 24;
// How long the view-mode rows and a typed time stay up, in ms.
constexpr uint32_t InfoShowMs = 2500;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer, so a result longer than 1023 characters is cut there. The format
// attribute on the declaration lets the compiler check the arguments against the format; strings
// must be passed as c_str().
std::string Printf(const char* format, ...)
{
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// The cast drops the fraction, so 59.9 seconds reads as 00:00:59.
std::string TimeText(double seconds)
{
  return TextUtils::SecondsToTimeString(
      static_cast<long>(seconds), TimeFormat::Hours | TimeFormat::Minutes | TimeFormat::Seconds);
}

} // namespace

CGUIWindowFullScreen::CGUIWindowFullScreen()
    : CGUIWindow(WindowFullScreenVideo, "VideoFullScreen.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIWindowFullScreen::~CGUIWindowFullScreen() = default;

// Returns true when the action was used here. What is left, including digits on live TV, goes to
// CGUIWindow. The pending time code and the channel preview are tested before the switch, so they
// take a select press first.
bool CGUIWindowFullScreen::OnAction(const CAction& action)
{
  const CButtonTranslator& keys = CButtonTranslator::GetInstance();
  // While digits are pending, the key is looked up again in the time-seek key map, where it may
  // mean select although the action that arrived is a different one. An action with button code 0
  // has no key to look up.
  if (m_timeCodeCount > 0 && action.GetButtonCode() != 0)
  {
    const CKey key(action.GetButtonCode(), 0);
    if (keys.GetAction(WindowVideoTimeSeek, key, false).GetID() == ActionSelectItem)
    {
      SeekToTimeCode(0, 0);
      return true;
    }
  }

  const auto services = GetServices<VideoWindowsServices>();
  // With confirmation turned on, a previewed channel is switched to only on select, which may come
  // as the action itself or through the global key map.
  if (CSettings::Get().GetBool("pvrplayback.confirmchannelswitch") &&
      services->isChannelPreviewActive() &&
      (action.GetID() == ActionSelectItem ||
       keys.GetGlobalAction(CKey(action.GetButtonCode(), 0)).GetID() == ActionSelectItem))
  {
    services->switchToPreviewChannel();
    return true;
  }

  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const int id = action.GetID();
  switch (id)
  {
    case ActionShowInfo:
      // Without such a window the action falls through to the base class.
      if (CGUIWindow* info = windows.GetWindow(WindowDialogFullScreenInfo))
      {
        if (auto* dialog = dynamic_cast<CGUIDialog*>(info))
          dialog->Open();
        return true;
      }
      break;
    case ActionPause:
    case ActionPlay:
      // With digits pending, play and pause confirm the typed time as an absolute position and
      // leave playback's state alone.
      if (m_timeCodeCount > 0)
      {
        SeekToTimeCode(0, 0);
        return true;
      }
      break;
    case ActionFullScreen:
      windows.PreviousWindow();
      return true;
    case ActionAspectRatio:
    {
      // The first press only shows the current mode. A further press while the rows are still up
      // moves to the next one, and every press restarts the timer.
      if (m_showViewModeInfo)
      {
        CVideoSettings settings = CMediaSettings::Get().GetCurrentVideoSettings();
        CVRINRenderManager::Get().SetViewMode(settings.viewMode + 1);
      }
      m_showViewModeInfo = true;
      m_viewModeInfoStart = VrinThreads::SystemClockMillis();
      return true;
    }
    case ActionStepForward:
    case ActionBigStepForward:
    case ActionChapterOrBigStepForward:
      // With digits pending, a step becomes a relative seek by the typed time: 130 typed at 600
      // seconds goes forward to 690, or back to 510.
      if (m_timeCodeCount > 0)
      {
        SeekToTimeCode(1, 0);
        return true;
      }
      break;
    case ActionStepBack:
    case ActionBigStepBack:
    case ActionSmallStepBack:
    case ActionChapterOrBigStepBack:
      if (m_timeCodeCount > 0)
      {
        SeekToTimeCode(1, 1);
        return true;
      }
      break;
    case ActionShowOsd:
      ToggleOSD();
      return true;
    case ActionShowPlaylist:
    {
      const CFileItem item = services->getCurrentItem();
      if (item.HasPVRChannelInfoTag())
        windows.ActivateWindow(WindowDialogPvrOsdChannels);
      else if (item.HasVideoInfoTag())
        windows.ActivateWindow(WindowVideoPlaylist);
      else if (item.HasMusicInfoTag())
        windows.ActivateWindow(WindowMusicPlaylist);
      return true;
    }
    case ActionShowTime:
    {
      m_showCurrentTime = !m_showCurrentTime;
      CGUIInfoManager& info = CGUIInfoManager::GetInstance();
      // FrameMove renews the seek display on each frame while the time is on, so turning it off
      // also has to clear what is left of that period.
      if (!m_showCurrentTime)
        info.SetDisplayAfterSeek(0);
      info.SetShowTime(m_showCurrentTime);
      return true;
    }
    case ActionTriggerOsd:
      TriggerOSD();
      return true;
    default:
      if (id >= ActionNumber0 && id <= ActionNumber9)
      {
        // On live TV digits are not taken as a time; the break leaves the switch and hands them to
        // the base class.
        if (PathUtils::IsLiveTV(services->getCurrentItem().GetPath()))
          break;
        EnterTimeCodeDigit(id);
        return true;
      }
      break;
  }
  return CGUIWindow::OnAction(action);
}

// Keeps the last six digits, oldest first, and restarts the display timer on each one. After 1 2 3
// 4 5 6, typing 7 leaves 2 3 4 5 6 7. The count never passes six, which WriteTimeCodeRow relies on
// to fit its eight-character text.
void CGUIWindowFullScreen::EnterTimeCodeDigit(int actionId)
{
  if (actionId < ActionNumber0 || actionId > ActionNumber9)
    return;
  m_timeCodeShown = true;
  m_timeCodeStart = VrinThreads::SystemClockMillis();
  const int digit = actionId - ActionNumber0;
  if (m_timeCodeCount < 6)
  {
    m_timeCodeDigits[m_timeCodeCount++] = digit;
    return;
  }
  for (int i = 0; i < 5; ++i)
    m_timeCodeDigits[i] = m_timeCodeDigits[i + 1];
  m_timeCodeDigits[5] = digit;
}

// Reads the digits from the right as seconds, minutes and hours, two each: 1 2 3 gives 123, so 1
// minute 23 seconds, or 83. Pairs above 59 are accepted, so 175 is 1 minute 75 seconds, or 135. No
// digits give 0.
double CGUIWindowFullScreen::GetTimeCodeSeconds() const
{
  int64_t typed = 0;
  for (int i = 0; i < m_timeCodeCount; ++i)
    typed = typed * 10 + m_timeCodeDigits[i];
  const int64_t seconds = typed % 100;
  const int64_t minutes = (typed / 100) % 100;
  const int64_t hours = (typed / 10000) % 100;
  return static_cast<double>((hours * 60 + minutes) * 60 + seconds);
}

// Kind 1 seeks relative to the current time, forward for direction 0 and back otherwise; another
// kind takes the typed time as the position and ignores direction. The entry is cleared whether or
// not a seek follows.
void CGUIWindowFullScreen::SeekToTimeCode(int kind, int direction)
{
  const auto player = GetServices<PlayerOsdServices>();
  double target = GetTimeCodeSeconds();
  if (kind == 1)
    target = direction == 0 ? player->getTime() + target : player->getTime() - target;
  // A step back past the start lands on the start.
  if (target < 0.0)
    target = 0.0;
  // A target at or past the end is dropped, not clamped: 20000 typed (7200 seconds) in a
  // 5400-second video leaves playback where it is. An unknown length of 0 likewise allows no seek.
  if (player->getTotalTime() > target)
    GetServices<VideoWindowsServices>()->seekTime(target);
  m_timeCodeShown = false;
  m_timeCodeCount = 0;
}

void CGUIWindowFullScreen::ToggleOSD()
{
  auto* osd = CGUIWindowManager::GetInstance().GetWindow<CGUIDialog>(WindowVideoOsd);
  if (osd)
  {
    if (osd->IsDialogRunning())
      osd->Close();
    else
      osd->Open();
  }
  MarkDirtyRegion();
}

// Unlike ToggleOSD this never closes the dialog. One that is already open keeps its own closing
// time, as the three-second limit is set only when it is opened here.
void CGUIWindowFullScreen::TriggerOSD()
{
  auto* osd = CGUIWindowManager::GetInstance().GetWindow<CGUIDialog>(WindowVideoOsd);
  if (osd && !osd->IsDialogRunning())
  {
    osd->SetAutoClose(3000);
    osd->Open();
  }
}

// Init and deinit call the base class in the middle of their own steps and return true themselves,
// so the final call does not handle them a second time.
bool CGUIWindowFullScreen::OnMessage(CGUIMessage& message)
{
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  CGraphicContext& context = CGraphicContext::GetInstance();
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      if (message.GetParam1() == WindowInvalid &&
          !GetServices<VideoWindowsServices>()->isPlayingVideo())
      {
        // Returned to after the video ended.
        CGUIWindowManager::GetInstance().PreviousWindow();
        return true;
      }
      info.SetShowCodec(false);
      info.SetShowInfo(false);
      m_showCurrentTime = false;
      info.SetDisplayAfterSeek(0);
      // Set before the renderer's Update, so that the update already sees the full-screen state.
      context.SetFullScreenVideo(true);
      CVRINRenderManager::Get().Update();
      CGUIWindow::OnMessage(message);
      m_showViewModeInfo = false;
      return true;
    }
    case GuiMsgWindowDeinit:
    {
      CGUIWindowManager::GetInstance().CloseInternalDialogs();
      CGUIWindow::OnMessage(message);
      CSettings::Get().Save();
      {
        // The lock covers only the change of the flag and is released before the renderer is
        // updated.
        CScopedLock lock(context);
        context.SetFullScreenVideo(false);
      }
      CVRINRenderManager::Get().Update();
      CVRINRenderManager::Get().FrameFinish();
      return true;
    }
    case GuiMsgSetfocus:
    case GuiMsgLostfocus:
      // Focus messages sent by anything other than this window are swallowed, so they do not reach
      // the controls.
      if (message.GetSenderId() != WindowFullScreenVideo)
        return true;
      break;
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

EventResult CGUIWindowFullScreen::OnMouseEvent(const CPoint& point,
                                               const CPointerEventRecord& event)
{
  (void)point;
  switch (event.m_id)
  {
    case ActionMouseRightClick:
      OnAction(CAction(ActionFullScreen, 1.0f));
      return EventResultHandled;
    case ActionMouseWheelUp:
      // The wheel seeks through the application's own action handling, at half strength, and the
      // event counts as handled only if that accepts it.
      return GetServices<VideoWindowsServices>()->onApplicationAction(
                 CAction(ActionAnalogSeekForward, 0.5f))
                 ? EventResultHandled
                 : EventResultUnhandled;
    case ActionMouseWheelDown:
      return GetServices<VideoWindowsServices>()->onApplicationAction(
                 CAction(ActionAnalogSeekBack, 0.5f))
                 ? EventResultHandled
                 : EventResultUnhandled;
    default:
      return EventResultUnhandled;
  }
}

// The message goes straight to OnMessage with this window as its sender, so the label changes
// within the same frame. SetVisible works the same way.
void CGUIWindowFullScreen::SetLabel(int control, const std::string& text)
{
  CGUIMessage message(GuiMsgLabelSet, GetID(), control);
  message.SetLabel(text);
  OnMessage(message);
}

void CGUIWindowFullScreen::SetVisible(int control, bool visible)
{
  CGUIMessage message(visible ? GuiMsgVisible : GuiMsgHidden, GetID(), control);
  OnMessage(message);
}

// Without a player it returns early, leaving rows and renderer untouched. Otherwise codec rows are
// written first, then view-mode rows, then the typed time, so on a shared control the later one
// wins.
void CGUIWindowFullScreen::FrameMove()
{
  const auto services = GetServices<VideoWindowsServices>();
  const auto player = GetServices<PlayerOsdServices>();
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  // Renewed each frame, so the time stays up throughout fast or slow play and pause, and while it
  // is switched on.
  if (services->getPlaySpeed() != 1.0f || m_showCurrentTime)
    info.SetDisplayAfterSeek(InfoShowMs);
  if (!player->hasPlayer())
    return;
  // Must follow the renewal above, as caching takes the seek display down even when the speed or
  // the time toggle has just asked for it.
  if (services->isCaching())
    info.SetDisplayAfterSeek(0);

  m_showCodec.Update();
  if (m_showCodec)
    WriteCodecRows();

  if (m_showViewModeInfo && VrinThreads::SystemClockMillis() - m_viewModeInfoStart > InfoShowMs)
    m_showViewModeInfo = false;
  if (m_showViewModeInfo)
    WriteViewModeRows();

  if (m_timeCodeShown && m_timeCodeCount > 0)
  {
    if (VrinThreads::SystemClockMillis() - m_timeCodeStart >= InfoShowMs)
    {
      m_timeCodeShown = false;
      m_timeCodeCount = 0;
    }
    WriteTimeCodeRow();
  }

  if (m_showCodec || m_showViewModeInfo)
  {
    for (int control : {RowAudio, RowVideo, RowGeneral, RowGroup})
      SetVisible(control, true);
  }
  else if (m_timeCodeShown)
  {
    SetVisible(RowAudio, true);
    SetVisible(RowVideo, false);
    SetVisible(RowGeneral, false);
    SetVisible(RowGroup, true);
  }
  else
  {
    for (int control : {RowAudio, RowVideo, RowGeneral, RowGroup})
      SetVisible(control, false);
  }
  CVRINRenderManager::Get().FrameMove();
}

void CGUIWindowFullScreen::WriteCodecRows()
{
  const auto services = GetServices<VideoWindowsServices>();
  SetLabel(RowAudio, services->getAudioInfo());
  SetLabel(RowVideo, services->getVideoInfo());
  std::string clock;
  CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated();
  // The clock text stays empty unless a reference clock exists and runs on the vertical blank.
  // Speed is shown as a deviation: a factor of 1.001 prints as +0.100%.
  if (reference && reference->UsingVBlank())
  {
    clock = Printf("S( refresh:%.3f missed:%i speed:%+.3f%% %s )", reference->RefreshRate(),
                   reference->TotalMissedVBlanks(), reference->SpeedFactor() * 100.0 - 100.0,
                   CVRINRenderManager::Get().GetVSyncState().c_str());
  }
  SetLabel(RowGeneral, Printf("%s\nW( %s )\n%s", services->getGeneralInfo().c_str(),
                              g_cpuInfo.GetCoresUsageString().c_str(), clock.c_str()));
}

void CGUIWindowFullScreen::WriteViewModeRows()
{
  const CVideoSettings settings = CMediaSettings::Get().GetCurrentVideoSettings();
  // The names of the view modes must have consecutive string ids from 630 in the order of the
  // mode's values: mode 2 reads string 632.
  SetLabel(RowAudio, Printf("%s : %s", Localized(629).c_str(),
                            Localized(630 + static_cast<uint32_t>(settings.viewMode)).c_str()));

  const VideoStreamInfo stream = GetServices<VideoWindowsServices>()->getVideoStreamInfo();
  CGraphicContext& context = CGraphicContext::GetInstance();
  const CDisplayResolution resolution = context.GetResInfo();
  const float guiWidth = static_cast<float>(context.GetWidth());
  const float guiHeight = static_cast<float>(context.GetHeight());
  // Turns the picture's size from GUI units into display pixels. With a GUI 1280 wide on a 1920
  // display the factor is 1.5, so a width of 1280 is reported as 1920. A GUI size of 0 gives a
  // factor of 1 instead of a division by zero.
  const float scaleX = guiWidth > 0.0f ? static_cast<float>(resolution.width) / guiWidth : 1.0f;
  const float scaleY = guiHeight > 0.0f ? static_cast<float>(resolution.height) / guiHeight : 1.0f;
  const CDisplaySettings& display = CDisplaySettings::Get();
  // The placeholders of string 245 depend on the order and kind of these values: four whole
  // numbers, then four fractions.
  SetLabel(RowVideo, CLocalizedFormat::Format(
                         245, {static_cast<int64_t>(stream.sourceRect.Width()),
                               static_cast<int64_t>(stream.sourceRect.Height()),
                               static_cast<int64_t>(stream.destRect.Width() * scaleX),
                               static_cast<int64_t>(stream.destRect.Height() * scaleY),
                               static_cast<double>(display.GetZoomAmount()),
                               static_cast<double>(stream.aspectRatio * display.GetPixelRatio()),
                               static_cast<double>(display.GetPixelRatio()),
                               static_cast<double>(display.GetVerticalShift())}));

  if (context.IsFullScreenRoot())
    SetLabel(RowGeneral, Printf("%s %ix%i@%.2fHz - %s", Localized(13287).c_str(), resolution.width,
                                resolution.height, static_cast<double>(resolution.refreshRate),
                                Localized(244).c_str()));
  else
    SetLabel(RowGeneral, Printf("%s %ix%i - %s", Localized(13287).c_str(), resolution.width,
                                resolution.height, Localized(242).c_str()));
}

// Fills the digits in from the right and steps over the colons, so 1 2 3 becomes 00:01:23,
// matching how GetTimeCodeSeconds reads them. The total time and the current time in brackets
// follow.
void CGUIWindowFullScreen::WriteTimeCodeRow()
{
  std::string text = "00:00:00";
  int digit = m_timeCodeCount - 1;
  for (int pos = static_cast<int>(text.size()) - 1; pos >= 0 && digit >= 0; --pos)
  {
    if (text[static_cast<size_t>(pos)] == ':')
      continue;
    text[static_cast<size_t>(pos)] = static_cast<char>('0' + m_timeCodeDigits[digit--]);
  }
  const auto player = GetServices<PlayerOsdServices>();
  text += "/" + TimeText(player->getTotalTime()) + " [" + TimeText(player->getTime()) + "]";
  SetLabel(RowAudio, text);
}

void CGUIWindowFullScreen::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // When the video is drawn in the GUI layer the window has to be redrawn every frame, even if no
  // control has changed.
  if (CVRINRenderManager::Get().IsGuiLayer())
    MarkDirtyRegion();
  CGUIControlGroup::Process(currentTime, dirtyregions);
  CGraphicContext& context = CGraphicContext::GetInstance();
  // Set after the group's Process so that the region covers the whole screen, whatever the
  // controls take up.
  m_renderRegion = CRect(0.0f, 0.0f, static_cast<float>(context.GetWidth()),
                         static_cast<float>(context.GetHeight()));
}

// The video is drawn in the display's own resolution and the controls in the skin's, so the
// resolution is switched back before the group renders; otherwise the controls would be scaled
// wrongly.
void CGUIWindowFullScreen::Render()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetRenderingResolution(context.GetResInfo(), false);
  CVRINRenderManager::Get().Render(true, 0, 255, true);
  context.SetRenderingResolution(m_skinResolution, m_scaleToScreen);
  CGUIControlGroup::Render();
}

// The renderer's second pass comes after the controls' own, again in the display's resolution, and
// FrameFinish closes the frame once both are done.
void CGUIWindowFullScreen::RenderEx()
{
  CGUIControlGroup::RenderEx();
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetRenderingResolution(context.GetResInfo(), false);
  CVRINRenderManager::Get().Render(false, 0, 255, false);
  CVRINRenderManager::Get().FrameFinish();
}

// Clears to colour 0, alpha included, and only when the video has its own layer; in other cases
// nothing is cleared here.
void CGUIWindowFullScreen::ClearBackground()
{
  if (!CVRINRenderManager::Get().IsVideoLayer())
    return;
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->ClearBuffers(0);
}

// Fills in behaviour the skin left out. A control that is missing or of another type is skipped,
// and the caching and time labels are changed only if they have no visibility condition of their
// own.
void CGUIWindowFullScreen::OnWindowLoaded()
{
  CGUIWindow::OnWindowLoaded();
  m_backgroundColour = CInfoColor(0);

  if (auto* progress = dynamic_cast<CGUIProgressControl*>(GetControl(ProgressSeek)))
  {
    // Lacking either the info or the condition is enough for both to be replaced, so a skin has to
    // give the two together to keep its own.
    if (progress->GetInfo() == 0 || !progress->HasVisibleCondition())
    {
      progress->SetInfo(GUIINFO::PLAYER_PROGRESS);
      progress->SetVisibleCondition("player.displayafterseek");
      progress->SetVisible(true);
    }
  }
  if (auto* caching = dynamic_cast<CGUILabelControl*>(GetControl(LabelCaching)))
  {
    if (!caching->HasVisibleCondition())
    {
      caching->SetVisibleCondition("player.caching");
      caching->SetVisible(true);
    }
  }
  if (auto* time = dynamic_cast<CGUILabelControl*>(GetControl(LabelSeekTime)))
  {
    if (!time->HasVisibleCondition())
    {
      time->SetVisibleCondition("player.displayafterseek");
      time->SetVisible(true);
      time->SetLabel("$INFO[VIDEOPLAYER.TIME] / $INFO[VIDEOPLAYER.DURATION]");
    }
  }
  // FrameMove updates this condition each frame and writes the codec rows while it holds.
  m_showCodec.Parse("player.showcodec", GetID());
}
