#pragma once

#include "player/streams/codecs/DVDVideoCodec.h"

#include <string>
#include <vector>

// Post-processing of decoded YV12 pictures through libpostproc (deblocking,
// deringing, software deinterlacing), applied by the video stream player.
class CDVDVideoDeinterlace
{
public:
  explicit CDVDVideoDeinterlace(const std::string& mode);
  ~CDVDVideoDeinterlace();
  CDVDVideoDeinterlace(const CDVDVideoDeinterlace&) = delete;
  CDVDVideoDeinterlace& operator=(const CDVDVideoDeinterlace&) = delete;

  void SetMode(const std::string& mode, bool deinterlace);
  bool Process(DecodedPicture* source);
  void GetProcessedPicture(DecodedPicture* picture) const;
  bool AllocBufferOfType(const DecodedPicture* source);
  void Dispose();

  // The quantiser every macroblock gets: decoders of this FFmpeg hand out
  // no quantiser tables.
  static constexpr int FixedQuantiser = 2;

private:
  bool CheckInit(int width, int height);

  std::string m_sType;
  void* m_pContext = nullptr;
  void* m_pMode = nullptr;
  bool m_deinterlace = false;
  DecodedPicture m_FrameBuffer{};
  DecodedPicture* m_pSource = nullptr;
  DecodedPicture* m_pTarget = nullptr;
  int m_iInitWidth = 0;
  int m_iInitHeight = 0;
  std::vector<int8_t> m_fixedQp;
  bool m_loggedFixedQp = false;
};
