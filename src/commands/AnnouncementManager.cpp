#include "commands/AnnouncementManager.h"

#include "core/Log.h"
#include "core/Variant.h"

#include <algorithm>

namespace ANNOUNCEMENT
{

const char* AnnouncementFlagToString(AnnouncementFlag flag)
{
  switch (flag)
  {
    case Player:
      return "Player";
    case Playlist:
      return "Playlist";
    case GUI:
      return "GUI";
    case System:
      return "System";
    case VideoLibrary:
      return "VideoLibrary";
    case AudioLibrary:
      return "AudioLibrary";
    case Application:
      return "Application";
    case Input:
      return "Input";
    case PVR:
      return "PVR";
    case Other:
      return "Other";
  }
  return "Unknown";
}

CAnnouncementManager& CAnnouncementManager::GetInstance()
{
  static CAnnouncementManager instance;
  return instance;
}

void CAnnouncementManager::AddAnnouncer(IAnnouncer* listener)
{
  if (listener == nullptr)
    return;
  std::scoped_lock lock(m_critSection);
  m_announcers.push_back(listener);
}

void CAnnouncementManager::RemoveAnnouncer(IAnnouncer* listener)
{
  if (listener == nullptr)
    return;
  std::unique_lock lock(m_critSection);
  std::erase(m_announcers, listener);
  WaitUntilIdle(lock, {listener});
}

void CAnnouncementManager::RemoveAllAnnouncers()
{
  std::unique_lock lock(m_critSection);
  std::vector<IAnnouncer*> removed;
  removed.swap(m_announcers);
  WaitUntilIdle(lock, removed);
}

void CAnnouncementManager::Announce(AnnouncementFlag flag, const std::string& sender,
                                    const std::string& message)
{
  Announce(flag, sender, message, CVariant());
}

void CAnnouncementManager::Announce(AnnouncementFlag flag, const std::string& sender,
                                    const std::string& message, const CVariant& data)
{
  CLog::Log(LOGDEBUG, "CAnnouncementManager - Announcement: %s from %s", message.c_str(),
            sender.c_str());

  const std::thread::id self = std::this_thread::get_id();
  std::vector<IAnnouncer*> snapshot;
  {
    std::scoped_lock lock(m_critSection);
    snapshot = m_announcers;
  }

  for (IAnnouncer* listener : snapshot)
  {
    {
      // An earlier listener of this round may have removed this one.
      std::scoped_lock lock(m_critSection);
      if (!IsRegistered(listener))
        continue;
      m_deliveries.push_back({listener, self});
    }

    listener->Announce(flag, sender, message, data);

    {
      std::scoped_lock lock(m_critSection);
      auto it = std::find_if(m_deliveries.begin(), m_deliveries.end(), [&](const Delivery& d) {
        return d.listener == listener && d.thread == self;
      });
      if (it != m_deliveries.end())
        m_deliveries.erase(it);
    }
    m_idle.notify_all();
  }
}

bool CAnnouncementManager::IsRegistered(const IAnnouncer* listener) const
{
  return std::find(m_announcers.begin(), m_announcers.end(), listener) != m_announcers.end();
}

bool CAnnouncementManager::IsBusyElsewhere(const IAnnouncer* listener, std::thread::id self) const
{
  return std::any_of(m_deliveries.begin(), m_deliveries.end(),
                     [&](const Delivery& d) { return d.listener == listener && d.thread != self; });
}

void CAnnouncementManager::WaitUntilIdle(std::unique_lock<std::mutex>& lock,
                                         const std::vector<IAnnouncer*>& removed)
{
  // A listener removing itself (or another) from inside its own call must not
  // wait for that call, so only deliveries on other threads count.
  const std::thread::id self = std::this_thread::get_id();
  m_idle.wait(lock, [&] {
    return std::none_of(removed.begin(), removed.end(),
                        [&](const IAnnouncer* l) { return IsBusyElsewhere(l, self); });
  });
}

} // namespace ANNOUNCEMENT
