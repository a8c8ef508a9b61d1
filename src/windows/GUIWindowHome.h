#pragma once

#include "commands/AnnouncementManager.h"
#include "gui/engine/GUIWindow.h"
#include "jobs/Job.h"

// Window 10000, the home screen. Keeps its recently-added properties current:
// library announcements become a refresh on the GUI thread, which runs one
// recently-added job at a time; requests made meanwhile are merged into one
// follow-up, and requests made while the window is closed wait for its next
// opening.
class CGUIWindowHome : public CGUIWindow, public ANNOUNCEMENT::IAnnouncer, public IJobCallback
{
public:
  // Update flags of the recently-added job.
  static constexpr int UpdateMusic = 1;
  static constexpr int UpdateVideos = 2;
  static constexpr int UpdateTotal = 4;
  static constexpr int UpdateAll = UpdateMusic | UpdateVideos | UpdateTotal;

  CGUIWindowHome();
  ~CGUIWindowHome() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;

  // Any thread: touches only the log and the window manager's thread-message
  // list.
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;
  // A job worker.
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  int GetPendingFlags() const;
  bool IsUpdateRunning() const;

protected:
  void OnInitWindow() override;
  void QueueRecentlyAdded(int flags);

private:
  int m_pendingFlags = UpdateAll;
  bool m_updateRunning = false;
  int m_queuedFlags = 0;
  unsigned int m_jobId = 0;
};
