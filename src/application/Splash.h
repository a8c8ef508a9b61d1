#pragma once

#include "gui/lib/DirtyRegion.h"

#include <memory>
#include <string>
#include <vector>

// The picture control the splash draws through, as the GUI controls provide
// it: a full-screen image scaled to fit and centred, diffuse texture scaled
// with it.
class ISplashImage
{
public:
  virtual ~ISplashImage() = default;
  virtual void AllocResources() = 0;
  virtual void Render() = 0;
  // Not at once: the texture may still be in use by the frame just drawn.
  virtual void FreeResources() = 0;
};

// One picture shown while the GUI starts, drawn once and left on screen until
// the first real frame replaces it. Main (GUI) thread only.
class CSplash
{
public:
  static CSplash& GetInstance();

  virtual ~CSplash();
  CSplash(const CSplash&) = delete;
  CSplash& operator=(const CSplash&) = delete;

  // Chooses the picture and has it decoded while the window and the render
  // system are made; the first Show draws that picture.
  void Prepare();
  void Show();

  // The user's own picture in the home media folder, else the shipped one.
  static std::string ChoosePicture();

  // An empty list of dirty regions, for presenting a whole frame.
  static const CDirtyRegionList& NoDirtyRegions();

private:
  CSplash();

  std::unique_ptr<ISplashImage> m_image;
  bool m_imageCreated = false;
  std::string m_picture;
};
