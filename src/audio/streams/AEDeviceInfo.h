/*
 * Describes an audio output device as plain data: its names, connection type, and the channels,
 * sample rates and sample formats it lists.
 */
#pragma once

#include "audio/streams/AEAudioFormat.h"

#include <cstdint>
#include <string>
#include <vector>

// DeviceTypeName needs a case for a new value, or it prints as "INVALID".
enum AEDeviceType : uint32_t
{
  AE_DEVTYPE_PCM = 0,
  AE_DEVTYPE_IEC958,
  AE_DEVTYPE_HDMI,
  AE_DEVTYPE_DP
};

// One output device as a sink reports it.
class CAEDeviceInfo
{
public:
  std::string m_deviceName;
  std::string m_displayName;
  std::string m_displayNameExtra;
  AEDeviceType m_deviceType = AE_DEVTYPE_PCM;
  CAEChannelInfo m_channels;
  std::vector<unsigned> m_sampleRates;
  std::vector<AEDataFormat> m_dataFormats;

  std::string ToText() const;
  static const char* DeviceTypeName(AEDeviceType type);
};

using AEDeviceList = std::vector<CAEDeviceInfo>;
