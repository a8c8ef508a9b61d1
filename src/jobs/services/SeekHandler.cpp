/*
 * Turns seek actions on the playing item into relative seeks. OnAction passes step and analog
 * input to Seek, which adds it up and restarts a timer; Process sends the sum once the timer has
 * run for the delay. A step delay of 0 skips the wait, and big steps and scene jumps go straight
 * to the player services. Configure has to run first: until then the step lists are empty and a
 * step seek moves nothing. One lock guards the shared state and is taken again by nested calls on
 * the same thread, so it must stay recursive.
 */
#include "jobs/services/SeekHandler.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "input/lib/Action.h"
#include "jobs/LocalizedStrings.h"
#include "jobs/services/SeekHandlerServices.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

CSeekHandler::CSeekHandler() = default;
CSeekHandler::~CSeekHandler() = default;

CSeekHandler& CSeekHandler::GetInstance()
{
  static CSeekHandler instance;
  return instance;
}

// Takes no lock itself; its callers hold m_critSection. Delays and step lists survive it.
void CSeekHandler::Reset()
{
  m_requireSeek = false;
  m_analogSeek = false;
  m_seekStep = 0;
  m_seekSize = 0;
}

void CSeekHandler::Configure()
{
  const auto services = ::GetServices<SeekHandlerServices>();

  CScopedLock lock(m_critSection);
  // Drops a seek still being gathered, since its step count refers to the old lists.
  Reset();
  m_seekDelays.clear();
  m_seekDelays[Video] = services->getInt("videoplayer.seekdelay");
  m_seekDelays[Music] = services->getInt("musicplayer.seekdelay");

  m_forwardSeekSteps.clear();
  m_backwardSeekSteps.clear();
  const std::pair<SeekType, const char*> lists[] = {{Video, "videoplayer.seeksteps"},
                                                    {Music, "musicplayer.seeksteps"}};
  for (const auto& [type, key] : lists)
  {
    auto& forward = m_forwardSeekSteps[type];
    auto& backward = m_backwardSeekSteps[type];
    // Negative steps go in at the front, so a setting in ascending order gives two lists that
    // start with the smallest step: -60, -30, -10, 10, 30 becomes backward -10, -30, -60 and
    // forward 10, 30.
    for (int step : services->getIntList(key))
    {
      if (step < 0)
        backward.insert(backward.begin(), step);
      else
        forward.push_back(step);
    }
  }
}

int CSeekHandler::GetSeekStepSize(SeekType type, int step)
{
  if (step == 0)
    return 0;

  CScopedLock lock(m_critSection);
  const std::vector<int>& steps = step > 0 ? m_forwardSeekSteps[type] : m_backwardSeekSteps[type];
  if (steps.empty())
  {
    CLog::Log(LOGERROR, "SeekHandler - %s - No %s %s seek steps configured.",
              "CSeekHandler::GetSeekStepSize", type == Music ? "music" : "video",
              step > 0 ? "forward" : "backward");
    return 0;
  }

  // Presses beyond the list grow by its last entry: with steps 10, 30, 60, step 2 gives 30, step 4
  // gives (4 - 3 + 1) * 60 = 120 and step 5 gives 180. Backward entries are already negative, so
  // the sign needs no handling.
  const int n = std::abs(step);
  const int count = static_cast<int>(steps.size());
  if (n <= count)
    return steps[n - 1];
  return (n - count + 1) * steps.back();
}

void CSeekHandler::Seek(bool forward, float amount, float repeat, bool analog, SeekType type)
{
  CScopedLock lock(m_critSection);

  if (!m_requireSeek)
  {
    if (!analog && m_seekDelays[type] == 0)
    {
      SeekSeconds(GetSeekStepSize(type, forward ? 1 : -1));
      return;
    }
    // Only the event that opens a gathering picks the delay; later ones keep it until Reset.
    m_requireSeek = true;
    m_analogSeek = analog;
    m_seekDelay = analog ? 500 : m_seekDelays[type];
  }

  if (analog)
  {
    const auto services = ::GetServices<SeekHandlerServices>();
    double timeFactor;
    if (repeat == 0.0f)
    {
      const float rate = services->getRefreshRate();
      // Without a known rate, count the event as one frame at 60 Hz.
      timeFactor = 100.0 / (rate > 0.0f ? rate : 60.0f);
    }
    else
      timeFactor = static_cast<double>(repeat) * 100.0;

    double total = services->getTotalTime();
    if (total < 0)
      total = 0;
    // The square makes small deflections finer: amount 0.5 with no repeat at 50 Hz in a 7200 s
    // item gives 0.25 * 2 * 7200 / 100 = 36 s.
    const int delta = static_cast<int>(static_cast<double>(amount) * amount * timeFactor * total /
                                       100.0);
    m_seekSize += forward ? delta : -delta;
  }
  else
  {
    m_seekStep += forward ? 1 : -1;
    // Opposite presses cancel out: two forward and one back leave step 1. At step 0 the size is 0,
    // and Reset ends the gathering without a seek.
    const int size = GetSeekStepSize(type, m_seekStep);
    if (size != 0)
      m_seekSize = size;
    else
      Reset();
  }

  m_timer.Start();
}

void CSeekHandler::Process()
{
  CScopedLock lock(m_critSection);
  if (!m_requireSeek || m_timer.GetElapsedMilliseconds() < static_cast<float>(m_seekDelay))
    return;

  ::GetServices<SeekHandlerServices>()->seekTimeRelative(static_cast<int64_t>(m_seekSize) * 1000);
  Reset();
}

void CSeekHandler::SeekSeconds(int seconds)
{
  // GetSeekStepSize also gives 0 when no steps are configured.
  if (seconds == 0)
    return;

  const auto services = ::GetServices<SeekHandlerServices>();
  CScopedLock lock(m_critSection);
  // Set for the length of the call, so code that runs on this thread during the seek can read it
  // through GetSeekSize.
  m_seekSize = seconds;
  services->seekTimeRelative(static_cast<int64_t>(seconds) * 1000);
  Reset();
}

bool CSeekHandler::InProgress()
{
  CScopedLock lock(m_critSection);
  return m_requireSeek;
}

int CSeekHandler::GetSeekSize()
{
  CScopedLock lock(m_critSection);
  return m_seekSize;
}

bool CSeekHandler::OnAction(const CAction& action)
{
  const auto services = ::GetServices<SeekHandlerServices>();
  if (!services->isPlaying() || !services->canSeek())
    return false;

  const SeekType type = services->isPlayingAudio() ? Music : Video;

  switch (action.GetID())
  {
    case 20: // stepforward
      Seek(true, action.GetAmount(), action.GetRepeat(), false, type);
      return true;
    case 21: // stepback
    case 76: // smallstepback
      Seek(false, action.GetAmount(), action.GetRepeat(), false, type);
      return true;
    case 22: // bigstepforward
    case 97: // chapterorbigstepforward
      services->stepSeek(true, true, action.GetID() == 97);
      return true;
    case 23: // bigstepback
    case 98: // chapterorbigstepback
      services->stepSeek(false, true, action.GetID() == 98);
      return true;
    case 124: // analogseekforward
    case 125: // analogseekback
      // A zero amount still counts as handled. Seek reads the type only for step input, so Video
      // has no effect here.
      if (action.GetAmount() != 0.0f)
        Seek(action.GetID() == 124, action.GetAmount(), action.GetRepeat(), true, Video);
      return true;
    case 138: // nextscene
    case 139: // previousscene
      services->seekScene(action.GetID() == 138);
      return true;
    default:
      return false;
  }
}

void CSeekHandler::OnSettingChanged(const CSetting* setting)
{
  if (!setting)
    return;
  const std::string& id = setting->GetId();
  if (id == "videoplayer.seekdelay" || id == "videoplayer.seeksteps" ||
      id == "musicplayer.seekdelay" || id == "musicplayer.seeksteps")
    Configure();
}

void CSeekHandler::SeekStepsFiller(const CSetting* /*setting*/, IntegerSettingOptions& list,
                                   int& /*current*/, void* /*data*/)
{
  const auto strings = ::GetServices<LocalizedStringServices>();
  for (int step : ::GetServices<SeekHandlerServices>()->getSeekSteps())
  {
    // Up to 60 the number is shown as it is; above that it is divided by 60 and the remainder
    // dropped, so 90 shows as 1.
    const std::string label = step < 61
                                  ? JOBS::FormatNumbers(strings->getLocalizedString(14045), {step})
                                  : JOBS::FormatNumbers(strings->getLocalizedString(14044),
                                                        {step / 60});
    // Steps 10, 30, 60 put into an empty list end up as -60, -30, -10, 10, 30, 60.
    list.insert(list.begin(), IntegerSettingOption("-" + label, -step));
    list.emplace_back(label, step);
  }
}
