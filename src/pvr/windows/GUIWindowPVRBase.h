#pragma once

#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "windows/GUIMediaWindow.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>

class CFileItem;

namespace PVR
{

class CPVRChannelGroup;

// The base of the live-TV windows (channels, guide, recordings, timers and
// search, each for TV and radio): it waits for the PVR manager, keeps the
// channel group the window lists, turns the model's notifications into
// refresh messages for the GUI thread, and holds the actions on one item
// and the timer operations every such window shares.
//
// Notify runs on the model's threads: it only stores the selected path
// (under the class-wide path lock) and posts a message. Everything else runs
// on the GUI thread with the GUI lock held.
class CGUIWindowPVRBase : public CGUIMediaWindow, public Observer
{
public:
  ~CGUIWindowPVRBase() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void SetInvalid() override;
  bool OnBackAction() override;
  bool CanBeActivated() const override;
  // Live TV is off: says so and offers what switches it on.
  void OnActivationRefused() override;
  void OnDeinitWindow(int nextWindowID) override;
  void OnInitWindow() override;
  void Notify(const Observable& observable, const ObservableMessage msg) override;

  virtual void AttachObservers() {}

  // The selection remembered per kind, shared by all these windows and set
  // by the manager on every channel switch. Any thread.
  static void SetLastSelectedPath(bool radio, const std::string& path);
  static std::string LastSelectedPath(bool radio);

  // The timer operations, usable without a window.
  static bool EditTimerSettings(CFileItem& item);
  static bool ScheduleRecording(const CFileItem& item, bool withSettings);
  static bool CancelTimer(const CFileItem& item, bool stopRecording);
  static void AskResumeRecording(CFileItem& item);
  static bool AskDeleteTimer(const CFileItem& item, bool& deleteRule);
  static bool AskStopRecording(const CFileItem& item);
  // Empty unless the item's recording has a position to resume from.
  static std::string ResumeLabel(const CFileItem& item);
  // The timer item of a timer, a broadcast or a channel's running
  // broadcast; null when there is none.
  static std::shared_ptr<CFileItem> TimerItemOf(const CFileItem& item);
  // The programme information of a broadcast, timer or channel item (what
  // runs now on it), modal, once the channel's parental lock passes.
  static void ShowBroadcastInfo(const CFileItem& item);

  bool IsRadio() const { return m_isRadio; }
  std::shared_ptr<CPVRChannelGroup> CurrentGroup() const;

  virtual bool ToggleTimerForItem(const CFileItem& item);
  virtual bool PlayChannelItem(const CFileItem& item);
  virtual bool PlayBroadcast(const CFileItem& item, bool playRecording);
  virtual bool HideChannelItem(const CFileItem& item);
  virtual bool JumpToChannelNumber(int firstDigit);
  virtual bool PlayRecording(const CFileItem& item, bool minimized, bool checkResume);
  virtual bool PlayItem(const CFileItem& item, bool minimized, bool checkResume);
  virtual void OpenBroadcastInfo(const CFileItem& item);
  virtual void OpenRecordingInfo(const CFileItem& item);
  virtual bool RefreshChannelEpg(const CFileItem& item);

protected:
  CGUIWindowPVRBase(bool radio, int id, const char* xmlFile);

  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;

  virtual bool OnItemContextButton(const std::shared_ptr<CFileItem>&, int) { return false; }
  virtual bool HandleAudioDSPButton(const CFileItem& item, int button);
  virtual bool ChooseChannelGroup();
  virtual std::string ListingPath() const { return std::string(); }
  virtual void SwitchToGroup(const std::shared_ptr<CPVRChannelGroup>& group);
  virtual void StoreSelectedItemPath();
  virtual bool AcceptsMessage(const CGUIMessage& message) const;
  // Under the group lock: leaves these models and, when `attach`, follows
  // them again. A null model is passed over.
  void FollowModels(bool attach, std::initializer_list<Observable*> models);
  // The listed item at this index; null outside the list.
  std::shared_ptr<CFileItem> ListedItem(int itemNumber) const;
  // The context buttons of a listed broadcast: its information and a
  // recording of it, with or without the timer settings. False for others.
  bool OnBroadcastButton(const CFileItem& item, int button);
  // Those two recording buttons, for a broadcast that has not ended while a
  // back-end takes timers.
  static void AddRecordButtons(const CFileItem& item, CContextMenuButtons& buttons);
  // A click (action) on the view's control with this item selected, ahead
  // of the media window and after a menu click opened the item's menu; true
  // when the window acted on it.
  virtual bool OnViewItemClicked(const std::shared_ptr<CFileItem>&, int) { return false; }
  // A refresh notice: a change of kind `redraws` redraws the listed items,
  // one of kind `relists` lists them again (only while the window is active).
  // False for a notice of neither kind.
  bool OnRefreshNotice(const CGUIMessage& message, std::initializer_list<int> redraws,
                       std::initializer_list<int> relists);

  const bool m_isRadio;
  mutable CCriticalSection m_groupLock;
  std::shared_ptr<CPVRChannelGroup> m_currentGroup;

private:
  // False when the user gave up waiting for the manager.
  bool WaitForManager();
  // The selected item a click on the view's control is for, and its index;
  // null for another message or sender, or with nothing selected.
  std::shared_ptr<CFileItem> ClickedViewItem(const CGUIMessage& message, int& index) const;
  // GUI thread: keeps the selection where Notify may read it.
  void CacheSelectedPath();

  // The earliest time (ms of the process clock) of the next forced redraw.
  unsigned int m_invalidateFrom = 0;
  bool m_invalidatedOnce = false;

  // The selected item's path, under s_pathLock.
  std::string m_selectedPath;
  bool m_caching = false;
  // Between init and deinit; read by Notify.
  std::atomic<bool> m_open{false};

  static CCriticalSection s_pathLock;
  static std::array<std::string, 2> s_lastSelectedPaths;
};

} // namespace PVR
