#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDVDStreamHints;
class CSetting;

// Decode results; bits combine.
constexpr int DECODE_ERROR = 0x01;
constexpr int DECODE_WANTS_DATA = 0x02;
constexpr int DECODE_PICTURE = 0x04;
constexpr int DECODE_USERDATA = 0x08;
constexpr int DECODE_FLUSHED = 0x10;
constexpr int DECODE_NO_BUFFER = 0x40;
constexpr int DECODE_REOPEN = 0x80;

// SetFilters flags.
constexpr unsigned FILTER_YADIF = 0x01;
constexpr unsigned FILTER_DEINTERLACE_MASK = 0x0f;
constexpr unsigned FILTER_FLAGGED_ONLY = 0x10;
constexpr unsigned FILTER_HALF_RATE = 0x20;
constexpr unsigned FILTER_ROTATE = 0x40;

// SetCodecControl flags, copied onto every picture.
constexpr int CONTROL_NO_POSTPROCESSING = 0x2000000;
constexpr int CONTROL_DRAIN = 0x4000000;

// DecodedPicture::flags.
constexpr unsigned PICTURE_TOP_FIELD_FIRST = 0x01;
constexpr unsigned PICTURE_REPEAT_TOP_FIELD = 0x02;
constexpr unsigned PICTURE_ALLOCATED = 0x04;
constexpr unsigned PICTURE_INTERLACED = 0x08;
constexpr unsigned PICTURE_NO_SKIP = 0x10;
constexpr unsigned PICTURE_DROPPED = 0x20;
constexpr unsigned PICTURE_SKIP_DEINTERLACE = 0x1000000;

enum ERenderFormat
{
  RENDER_FMT_NONE = 0,
  RENDER_FMT_YUV420P,
  RENDER_FMT_YUV420P10,
  RENDER_FMT_YUV420P16,
  RENDER_FMT_VDPAU,
  RENDER_FMT_VDPAU_420,
  RENDER_FMT_NV12,
  RENDER_FMT_UYVY422,
  RENDER_FMT_YUYV422,
  RENDER_FMT_DXVA,
  RENDER_FMT_VAAPI,
  RENDER_FMT_VAAPINV12,
  RENDER_FMT_OMXEGL,
  RENDER_FMT_CVBREF,
  RENDER_FMT_BYPASS,
  RENDER_FMT_EGLIMG,
  RENDER_FMT_MEDIACODEC,
  RENDER_FMT_MEDIACODECSURFACE,
  RENDER_FMT_IMXMAP,
  RENDER_FMT_MMAL,
};

// The log's name of a render format; "UNKNOWN" outside the table.
const char* RenderFormatToString(int format);

// One decoded picture between decoder, player and renderer. The planes belong
// to the decoder until its next Decode, Reset or Dispose, except for a
// picture made by CDVDCodecUtils::AllocatePicture.
struct DecodedPicture
{
  double pts;
  double dts;
  uint8_t* data[4];
  int lineSize[4];
  unsigned flags;
  double repeatPicture;
  double duration;
  unsigned frameType : 4;
  unsigned colorMatrix : 4;
  unsigned colorRange : 1;
  unsigned chromaPosition;
  unsigned colorPrimaries;
  unsigned colorTransfer;
  unsigned extendedFormat;
  char stereoMode[32];
  int8_t* qpTable;
  int qStride;
  int qScaleType;
  unsigned width;
  unsigned height;
  unsigned displayWidth;
  unsigned displayHeight;
  int format;
};

struct CDVDDecoderOption
{
  std::string name;
  std::string value;
};

struct CDVDDecoderOptions
{
  std::vector<CDVDDecoderOption> keys;
  std::vector<int> formats; // ERenderFormat, the renderer's preference order
  void* opaque = nullptr;
};

// The player's video decoder. Used from one thread at a time: the video
// stream player's, or the thread that opens it through the codec factory.
class CDVDVideoCodec
{
public:
  CDVDVideoCodec() = default;
  CDVDVideoCodec(const CDVDVideoCodec&) = delete;
  CDVDVideoCodec& operator=(const CDVDVideoCodec&) = delete;
  virtual ~CDVDVideoCodec() = default;

  virtual bool Open(const CDVDStreamHints& hints, CDVDDecoderOptions& options) = 0;
  virtual void Dispose() = 0;
  // Times in µs. No data asks for the pictures still held; a decoder that
  // holds none answers DECODE_WANTS_DATA.
  virtual int Decode(uint8_t* data, int size, double dts, double pts) = 0;
  virtual void Reset() = 0;
  virtual bool GetPicture(DecodedPicture* picture) = 0;
  virtual bool ClearPicture(DecodedPicture* picture);
  virtual bool GetUserData(uint8_t** data, int* size)
  {
    *data = nullptr;
    *size = 0;
    return false;
  }
  virtual void SetDropState(bool drop) = 0;
  virtual void SetSpeed(int speed) { (void)speed; }
  virtual unsigned SetFilters(unsigned flags)
  {
    (void)flags;
    return 0;
  }
  virtual const char* GetName() = 0;
  // Packets the caller keeps to feed again after DECODE_FLUSHED or
  // DECODE_REOPEN.
  virtual unsigned GetReplayPacketCount() { return 0; }
  virtual unsigned GetHeldPictureLimit() { return 0; }
  virtual bool GetCodecStats(double& pts, int& droppedPictures)
  {
    (void)pts;
    droppedPictures = -1;
    return false;
  }
  virtual void SetCodecControl(int flags) { (void)flags; }
  virtual void Reopen() {}

  // The "codecoptionvisible" settings condition.
  static bool IsCodecOptionVisible(const std::string& condition, const std::string& value,
                                   const CSetting* setting, void* data);
  // The vendor rule of that condition for one setting id.
  static bool IsCodecOptionAllowed(const std::string& vendor, const std::string& settingId);
};
