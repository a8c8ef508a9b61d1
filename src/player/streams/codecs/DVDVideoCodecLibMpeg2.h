#pragma once

#include "player/PlayerTime.h"
#include "player/streams/codecs/DVDVideoCodec.h"

struct mpeg2dec_s;
struct mpeg2_info_s;

// MPEG-1/2 video through libmpeg2: planar 4:2:0 pictures, the GOP user data
// (closed captions) and 3:2 pull-down detection.
class CDVDVideoCodecLibMpeg2 : public CDVDVideoCodec
{
public:
  CDVDVideoCodecLibMpeg2();
  ~CDVDVideoCodecLibMpeg2() override;

  bool Open(const CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  int Decode(uint8_t* data, int size, double dts, double pts) override;
  void Reset() override;
  bool GetPicture(DecodedPicture* picture) override;
  bool GetUserData(uint8_t** data, int* size) override;
  void SetDropState(bool drop) override { m_dropState = drop; }
  const char* GetName() override { return "libmpeg2"; }

  bool IsFilm() const { return m_bFilm; }

private:
  static constexpr int BufferCount = 3;
  // A buffer libmpeg2 may still write or reference.
  static constexpr unsigned PictureInUse = 0x100;

  bool OpenDecoder();
  DecodedPicture* GetBuffer(unsigned width, unsigned height);
  void ReleaseBuffer(DecodedPicture& buffer);
  int IndexOf(const void* id) const;
  void FillDisplayed(DecodedPicture& picture);

  mpeg2dec_s* m_pHandle = nullptr;
  const mpeg2_info_s* m_pInfo = nullptr;

  DecodedPicture m_pVideoBuffer[BufferCount];
  // Bytes of each buffer's chroma planes: a sequence may change its chroma
  // format without changing its size.
  size_t m_chromaBytes[BufferCount] = {};
  DecodedPicture* m_pCurrentBuffer = nullptr;
  bool m_is422 = false;
  bool m_bFilm = false;
  int m_irffpattern = 0;
  bool m_dropState = false;
  double m_dts = NOPTS_VALUE;
  double m_dts2 = NOPTS_VALUE;
};
