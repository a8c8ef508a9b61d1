#pragma once

class CDVDOverlayCodec;
class CDVDAudioCodec;
class CDVDStreamHints;
class CDVDVideoCodec;
struct CDVDDecoderOptions;
struct CRendererCaps;

// Chooses, creates and opens the decoder of one elementary stream; what it
// returns is open and the caller's.
class CDVDFactoryCodec
{
public:
  static CDVDVideoCodec* CreateVideoCodec(CDVDStreamHints& hints, const CRendererCaps& info);
  // Takes the codec: one that fails to open is disposed and destroyed.
  static CDVDVideoCodec* OpenCodec(CDVDVideoCodec* codec, CDVDStreamHints& hints,
                                   CDVDDecoderOptions& options);
  static CDVDOverlayCodec* CreateOverlayCodec(CDVDStreamHints& hints);
  static CDVDOverlayCodec* OpenCodec(CDVDOverlayCodec* codec, CDVDStreamHints& hints,
                                     CDVDDecoderOptions& options);
  // Pass-through first; what the device cannot take raw is decoded.
  static CDVDAudioCodec* CreateAudioCodec(CDVDStreamHints& hints);
  static CDVDAudioCodec* OpenCodec(CDVDAudioCodec* codec, CDVDStreamHints& hints,
                                   CDVDDecoderOptions& options);
};
