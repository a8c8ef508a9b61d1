#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>
#include <string>

class CFileItemList;

// Dialog 10139: the file data and EXIF/IPTC values of the current picture,
// one row per value that has text. Over a running slideshow it follows the
// slide on screen and passes the paging and pause keys on.
class CGUIDialogPictureInfo : public CGUIDialog
{
public:
  static constexpr int ControlPictureInfo = 5;

  CGUIDialogPictureInfo();
  ~CGUIDialogPictureInfo() override;

  bool OnAction(const CAction& action) override;
  void FrameMove() override;
  const CFileItemList& Rows() const { return *m_infoRows; }

protected:
  void OnDeinitWindow(int nextWindowID) override;
  void OnInitWindow() override;

private:
  void UpdatePictureInfo();

  std::unique_ptr<CFileItemList> m_infoRows;
  // The current slide's changes the rows were read at.
  unsigned int m_rowsChanges = 0;
};
