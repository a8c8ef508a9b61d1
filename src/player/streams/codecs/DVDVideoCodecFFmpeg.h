#pragma once

#include "player/PlayerTime.h"
#include "player/core/DVDResource.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDVideoCodec.h"

#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVFilterGraph;
struct AVFilterContext;

enum EDecoderState
{
  DECODER_STATE_NONE = 0,
  DECODER_STATE_SOFTWARE,
  DECODER_STATE_HARDWARE,
  DECODER_STATE_HARDWARE_FAILED,
  DECODER_STATE_FRAME_THREADS,
};

// The general video decoder over libavcodec, with an optional filter graph
// for deinterlacing, rotation and conversion to a format the renderer takes.
class CDVDVideoCodecFFmpeg : public CDVDVideoCodec
{
public:
  // A decoder that takes over once FFmpeg negotiates a hardware pixel format.
  // Called from the thread that calls Decode (hardware decoding is
  // single-threaded). Pixel formats are FFmpeg's AVPixelFormat values.
  class IHardwareDecoder : public IDVDResourceCounted<IHardwareDecoder>
  {
  public:
    virtual bool Open(AVCodecContext* avctx, AVCodecContext* mainctx, int fmt,
                      unsigned surfaces) = 0;
    // frame null: output without a new frame.
    virtual int Decode(AVCodecContext* avctx, AVFrame* frame) = 0;
    virtual bool GetPicture(AVCodecContext* avctx, AVFrame* frame, DecodedPicture* picture) = 0;
    // 0 while decoding may go on.
    virtual int Check(AVCodecContext* avctx) = 0;
    virtual void Reset() {}
    virtual unsigned GetHeldPictureLimit() { return 0; }
    virtual bool AllowsDeinterlaceSkip() { return false; }
    virtual const char* Name() = 0;
  };

  CDVDVideoCodecFFmpeg() = default;
  ~CDVDVideoCodecFFmpeg() override;

  bool Open(const CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  int Decode(uint8_t* data, int size, double dts, double pts) override;
  void Reset() override;
  bool GetPicture(DecodedPicture* picture) override;
  void SetDropState(bool drop) override;
  unsigned SetFilters(unsigned flags) override;
  const char* GetName() override { return m_name.c_str(); }
  unsigned GetReplayPacketCount() override { return static_cast<unsigned>(m_iLastKeyframe); }
  unsigned GetHeldPictureLimit() override;
  bool GetCodecStats(double& pts, int& droppedPictures) override;
  void SetCodecControl(int flags) override { m_codecControlFlags = flags; }
  void Reopen() override;

  // Everything of a picture but planes, strides and formats, from the current
  // frame; hardware decoders call it from their GetPicture.
  bool FillPictureCommon(DecodedPicture* picture);
  // FFmpeg's format negotiation (the context's get_format); formats ends
  // with -1.
  static int GetFormat(AVCodecContext* avctx, const int* formats);

  // A frame up to 9 pixels larger than the coded size (1088 for 1080) is
  // cropped to it.
  static unsigned CroppedSize(int frameSize, int codedSize);
  // The displayed size for a sample aspect ratio (0/1: square pixels).
  static void DisplaySize(unsigned width, unsigned height, int sarNum, int sarDen,
                          unsigned& displayWidth, unsigned& displayHeight);

  int FilterOpen(const std::string& filters, bool scale);
  void FilterClose();
  int FilterProcess(AVFrame* frame);
  void UpdateName();

  int GetDecoderState() const { return m_decoderState; }
  const std::string& GetFiltersNext() const { return m_filters_next; }
  const std::vector<int>& GetAcceptedFormats() const { return m_formats; }
  IHardwareDecoder* GetHardware() const { return m_pHardware; }

private:
  int NegotiateFormat(AVCodecContext* avctx, const int* formats);
  // The decoder's next frame through the filters, or what it wants instead.
  int ReceivePictures();
  int DrainFilters();
  int WantsData();

  AVFrame* m_pFrame = nullptr;
  AVCodecContext* m_pCodecContext = nullptr;
  AVPacket* m_pPacket = nullptr;

  std::string m_filters;
  std::string m_filters_next;
  AVFilterGraph* m_pFilterGraph = nullptr;
  AVFilterContext* m_pFilterIn = nullptr;
  AVFilterContext* m_pFilterOut = nullptr;
  AVFrame* m_pFilterFrame = nullptr;
  int m_filterFormat = -1; // what the graph's source was made for
  int m_filterWidth = 0;
  int m_filterHeight = 0;
  bool m_filterEof = false;

  int m_iOrientation = 0;
  unsigned m_uSurfacesCount = 0;
  std::string m_name = "ffmpeg";
  int m_decoderState = DECODER_STATE_NONE;
  IHardwareDecoder* m_pHardware = nullptr;
  // The context's own picture allocator, put back when a hardware decoder
  // lets go: FFmpeg tells its default apart by its address, which a
  // forwarder of the same name does not have.
  int (*m_defaultGetBuffer)(AVCodecContext*, AVFrame*, int) = nullptr;
  int m_iLastKeyframe = 0;
  double m_dts = NOPTS_VALUE;
  bool m_started = false;
  std::vector<int> m_formats;
  double m_decoderPts = NOPTS_VALUE;
  int m_skippedDeint = 0;
  bool m_requestSkipDeint = false;
  int m_codecControlFlags = 0;
  // The last answer asked for data: a call without data then drains.
  bool m_lastWantedData = false;
  bool m_draining = false;
  bool m_loggedNoQuantiser = false;

  CDVDStreamHints m_hints;
  CDVDDecoderOptions m_options;
};
