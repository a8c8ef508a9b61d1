#pragma once

#include "windows/GUIViewState.h"

// The pictures window's listings: sorted by label, size, date, date taken
// or file name, their view and sort kept per folder and as the "pictures"
// default.
class CGUIViewStateWindowPictures : public CGUIViewState
{
public:
  explicit CGUIViewStateWindowPictures(const CFileItemList& items);

  std::string GetSourceType() override { return "pictures"; }
  std::string GetExtensions() override { return Extensions(); }
  MediaSourceList GetSources() override;

  // The picture extensions, with the video ones while "pictures.showvideos"
  // is on; also what the slideshow lists folders with.
  static std::string Extensions();

protected:
  void SaveViewState() override;
};
