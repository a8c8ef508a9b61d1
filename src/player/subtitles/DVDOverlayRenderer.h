#pragma once

#include <cstdint>

class CDVDOverlaySpu;
class CDVDOverlayImage;
class CDVDOverlaySSA;

// A decoded planar YUV 4:2:0 picture: luma, then Cb and Cr at half width and
// half height.
struct DVDOverlayPicture
{
  uint8_t* plane[3] = {};
  int stride[3] = {};
  int width = 0;
  int height = 0;
};

// Draws overlays into software pictures on the video stream player's thread;
// it touches only the picture and the overlay it is given.
class CDVDOverlayRenderer
{
public:
  // The video stream player passes the overlay's forced flag as highlight.
  static void RenderSpu(DVDOverlayPicture& picture, const CDVDOverlaySpu* overlay, bool highlight);
  static void RenderImage(DVDOverlayPicture& picture, const CDVDOverlayImage* overlay);
  static void RenderSsa(DVDOverlayPicture& picture, CDVDOverlaySSA* overlay, double pts);

  // ARGB of a teletext colour index.
  static uint32_t TeletextColour(int index);
};
