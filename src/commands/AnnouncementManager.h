#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CVariant;

namespace ANNOUNCEMENT
{

enum AnnouncementFlag
{
  Player = 0x001,
  Playlist = 0x002,
  GUI = 0x004,
  System = 0x008,
  VideoLibrary = 0x010,
  AudioLibrary = 0x020,
  Application = 0x040,
  Input = 0x080,
  PVR = 0x100,
  Other = 0x200,
};

const char* AnnouncementFlagToString(AnnouncementFlag flag);

class IAnnouncer
{
public:
  virtual ~IAnnouncer() = default;
  // Called on the announcing thread, with no lock of the manager held.
  virtual void Announce(AnnouncementFlag flag, const std::string& sender,
                        const std::string& message, const CVariant& data) = 0;
};

// The process-wide announcement bus. Listeners may add or remove listeners
// (themselves included) from inside an announcement; once RemoveAnnouncer
// returns, the removed listener is not called again and no other thread is
// still inside it, so it may be destroyed.
class CAnnouncementManager
{
public:
  static CAnnouncementManager& GetInstance();

  CAnnouncementManager() = default;
  CAnnouncementManager(const CAnnouncementManager&) = delete;
  CAnnouncementManager& operator=(const CAnnouncementManager&) = delete;

  void AddAnnouncer(IAnnouncer* listener);
  void RemoveAnnouncer(IAnnouncer* listener);
  void RemoveAllAnnouncers();

  void Announce(AnnouncementFlag flag, const std::string& sender, const std::string& message);
  void Announce(AnnouncementFlag flag, const std::string& sender, const std::string& message,
                const CVariant& data);

private:
  struct Delivery
  {
    IAnnouncer* listener;
    std::thread::id thread;
  };

  bool IsRegistered(const IAnnouncer* listener) const;
  bool IsBusyElsewhere(const IAnnouncer* listener, std::thread::id self) const;
  void WaitUntilIdle(std::unique_lock<std::mutex>& lock, const std::vector<IAnnouncer*>& removed);

  mutable std::mutex m_critSection;
  std::condition_variable m_idle;
  std::vector<IAnnouncer*> m_announcers;
  std::vector<Delivery> m_deliveries;
};

} // namespace ANNOUNCEMENT
