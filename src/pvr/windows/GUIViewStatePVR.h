#pragma once

#include "windows/GUIViewState.h"

namespace PVR
{

// The view states of the live-TV windows: which sorts each offers, and under
// which path (told apart by window id) the choice is kept. The parent entry
// is hidden unless a class says otherwise.
class CGUIViewStatePVR : public CGUIViewState
{
public:
  CGUIViewStatePVR(int windowId, const CFileItemList& items)
      : CGUIViewState(items), m_windowId(windowId)
  {}
  bool HideParentDirItems() override { return true; }

protected:
  int m_windowId;
};

class CGUIViewStateWindowPVRChannels : public CGUIViewStatePVR
{
public:
  CGUIViewStateWindowPVRChannels(int windowId, const CFileItemList& items);

protected:
  void SaveViewState() override;
};

class CGUIViewStateWindowPVRRecordings : public CGUIViewStatePVR
{
public:
  CGUIViewStateWindowPVRRecordings(int windowId, const CFileItemList& items);
  bool HideParentDirItems() override;

protected:
  void SaveViewState() override;
};

class CGUIViewStateWindowPVRGuide : public CGUIViewStatePVR
{
public:
  CGUIViewStateWindowPVRGuide(int windowId, const CFileItemList& items);

protected:
  void SaveViewState() override;
};

class CGUIViewStateWindowPVRTimers : public CGUIViewStatePVR
{
public:
  CGUIViewStateWindowPVRTimers(int windowId, const CFileItemList& items);
  bool HideParentDirItems() override;

protected:
  void SaveViewState() override;
};

class CGUIViewStateWindowPVRSearch : public CGUIViewStatePVR
{
public:
  CGUIViewStateWindowPVRSearch(int windowId, const CFileItemList& items);

protected:
  void SaveViewState() override;
};

} // namespace PVR
