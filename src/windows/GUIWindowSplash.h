#pragma once

#include "gui/engine/GUIWindow.h"

#include <memory>
#include <string>

class CGUIImage;

// Window 12997: the splash picture while the program starts. Its texture is
// loaded for each frame and freed after it, so none stays between frames.
class CGUIWindowSplash : public CGUIWindow
{
public:
  CGUIWindowSplash();
  ~CGUIWindowSplash() override;

  void Render() override;

  // The user's own picture in the home media folder, else the installation's.
  static std::string ChooseImage();

protected:
  void OnInitWindow() override;

private:
  std::unique_ptr<CGUIImage> m_image;
};
