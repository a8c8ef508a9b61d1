#pragma once

#include "core/Observer.h"
#include "pvr/windows/GUIDialogPVRListOSD.h"

#include <map>
#include <memory>
#include <string>

class CFileItemList;

namespace PVR
{

class CPVRChannelGroup;

// The channels of the playing group over live playback: switches to a
// chosen channel, shows what runs on one, steps through the groups and
// restores the playing group on close when no channel was switched.
// Notify runs on the model's threads and only posts a message; the rest
// runs on the GUI thread.
class CGUIDialogPVRChannelsOSD : public CGUIDialogPVRListOSD, public Observer
{
public:
  // At most one repaint for guide changes in this time.
  static constexpr unsigned int RepaintLimitMs = 2000;

  CGUIDialogPVRChannelsOSD();
  ~CGUIDialogPVRChannelsOSD() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void SetInvalid() override;
  void Notify(const Observable& observable, const ObservableMessage msg) override;

  std::string SavedSelection(int groupId) const;

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;
  void SaveControlStates() override;
  void RestoreControlStates() override;

private:
  void FillChannelList();
  void SwitchToEntry(int index);
  void CloseOrFollowSelection(int index);
  void ShowEntryInfo(int index);
  void RememberSelection(int groupId);
  std::shared_ptr<CPVRChannelGroup> PlayingGroup() const;

  std::unique_ptr<CFileItemList> m_entries;
  std::shared_ptr<CPVRChannelGroup> m_rememberedGroup;
  std::map<int, std::string> m_savedSelections;
  // The process clock (ms) before which repaints are skipped.
  unsigned int m_repaintFrom = 0;
  bool m_repainted = false;
  bool m_observing = false;
};

} // namespace PVR
