#pragma once

struct DecodedPicture;
struct RenderBufferImage;

class CDVDCodecUtils
{
public:
  // A YV12 picture that owns its planes: one buffer, released through data[0]
  // before the record.
  static DecodedPicture* AllocatePicture(int width, int height);
  static void FreePicture(DecodedPicture* picture);

  // The copies refuse (false) a source that does not fit the destination:
  // a stream may change size before the renderer is configured again.
  static bool CopyPlanarPicture(DecodedPicture* dst, const DecodedPicture* src);
  static bool CopyPlanarToImage(RenderBufferImage* dst, const DecodedPicture* src);
  static bool CopyNV12ToImage(RenderBufferImage* dst, const DecodedPicture* src);
  static bool CopyPackedToImage(RenderBufferImage* dst, const DecodedPicture* src);

  // A measured frame duration (µs) within 20 µs of a standard one becomes it.
  static double SnapFrameDuration(double duration, bool* matched = nullptr);
};
