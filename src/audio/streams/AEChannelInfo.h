#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Speaker positions. RAW is one channel of an IEC 61937 signal.
enum AEChannel : int32_t
{
  AE_CH_NULL = -1,
  AE_CH_RAW,
  AE_CH_FL,
  AE_CH_FR,
  AE_CH_FC,
  AE_CH_LFE,
  AE_CH_BL,
  AE_CH_BR,
  AE_CH_FLOC,
  AE_CH_FROC,
  AE_CH_BC,
  AE_CH_SL,
  AE_CH_SR,
  AE_CH_TFL,
  AE_CH_TFR,
  AE_CH_TFC,
  AE_CH_TC,
  AE_CH_TBL,
  AE_CH_TBR,
  AE_CH_TBC,
  AE_CH_BLOC,
  AE_CH_BROC,
  // 21 to 84: unnamed positions UNKNOWN1 to UNKNOWN64.
  AE_CH_UNKNOWN1,
  AE_CH_UNKNOWN64 = AE_CH_UNKNOWN1 + 63,
  AE_CH_MAX
};

const char* ChannelName(AEChannel channel);

// Rows of the standard layout table.
enum AEStdChLayout : int32_t
{
  AE_CH_LAYOUT_1_0 = 0,
  AE_CH_LAYOUT_2_0,
  AE_CH_LAYOUT_2_1,
  AE_CH_LAYOUT_3_0,
  AE_CH_LAYOUT_3_1,
  AE_CH_LAYOUT_4_0,
  AE_CH_LAYOUT_4_1,
  AE_CH_LAYOUT_5_0,
  AE_CH_LAYOUT_5_1,
  AE_CH_LAYOUT_7_0,
  AE_CH_LAYOUT_7_1,
  AE_CH_LAYOUT_MAX
};

// An ordered channel layout of fixed capacity: the order of the samples in
// an interleaved frame and of the planes of planar data.
class CAEChannelInfo
{
public:
  CAEChannelInfo();
  // A list ended by AE_CH_NULL; at most AE_CH_MAX entries are read.
  explicit CAEChannelInfo(const AEChannel* channels);
  explicit CAEChannelInfo(AEStdChLayout layout);
  CAEChannelInfo& operator=(const AEChannel* channels);
  CAEChannelInfo& operator=(AEStdChLayout layout);

  bool operator==(const CAEChannelInfo& other) const;

  unsigned Count() const { return m_channelCount; }
  // AE_CH_NULL past the count: the slots there hold nothing.
  AEChannel operator[](unsigned i) const;
  void Clear();
  // False, and nothing stored, once the layout is full.
  bool Append(AEChannel channel);
  bool Contains(AEChannel channel) const;
  void Replace(AEChannel from, AEChannel to);
  void MergeFrom(const CAEChannelInfo& other);
  std::string ToText() const;

  void FitToLayout(const CAEChannelInfo& available);
  int ClosestMatch(const std::vector<CAEChannelInfo>& candidates) const;

  static CAEChannelInfo PassthroughLayout2();
  static CAEChannelInfo PassthroughLayout8();

private:
  unsigned m_channelCount = 0;
  AEChannel m_channels[AE_CH_MAX];
};
