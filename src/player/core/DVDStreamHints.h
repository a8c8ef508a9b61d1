#pragma once

#include <string>

class CDemuxStream;

// What a decoder or stream player opens with: one elementary stream's
// description, copied by value, owning its extra data.
class CDVDStreamHints
{
public:
  CDVDStreamHints() = default;
  CDVDStreamHints(const CDVDStreamHints& other);
  explicit CDVDStreamHints(const CDemuxStream& stream);
  CDVDStreamHints& operator=(const CDVDStreamHints& other);
  ~CDVDStreamHints();

  void Clear();
  void Assign(const CDVDStreamHints& other);
  void Assign(const CDemuxStream& stream, bool withExtraData);
  // Whether the stream really changed: software, aspect and orientation
  // are not the stream's identity.
  bool Equal(const CDVDStreamHints& other) const;

  int codec = 0;
  int type = 0;
  int flags = 0;
  bool software = false;
  std::string filename;

  // video
  int fpsScale = 0;
  int fpsRate = 0;
  int baseFpsScale = 0;
  int baseFpsRate = 0;
  int height = 0;
  int width = 0;
  float aspect = 0.0f;
  bool variableFrameRate = false;
  bool stills = false;
  int level = 0;
  int profile = 0;
  bool ptsInvalid = false;
  bool forcedAspect = false;
  int orientation = 0;
  int bitsPerPixel = 0;
  int physicalId = 0;
  std::string stereoMode;

  // audio
  int channels = 0;
  int sampleRate = 0;
  int bitRate = 0;
  int blockAlign = 0;
  int bitsPerSample = 0;

  // codec specific; exactly extraSize bytes, never padded
  unsigned char* extraData = nullptr;
  unsigned int extraSize = 0;
  unsigned int codecTag = 0;

private:
  void ReleaseExtraData();
  bool CopyExtraData(const unsigned char* data, unsigned int size);
};
