#pragma once

#include "audio/streams/AEDeviceInfo.h"

#include <string>
#include <vector>

class IAESink;

// One driver and the devices it found.
struct AESinkInfo
{
  std::string m_sinkName;
  AEDeviceList m_deviceInfoList;
};

using AESinkInfoList = std::vector<AESinkInfo>;

// Turns a device string ("<DRIVER>:<device>") into an opened sink.
class CAESinkFactory
{
public:
  // driver becomes the upper-case driver name, device the text after the
  // first colon; an unknown or missing driver leaves driver empty and
  // device whole.
  static void ParseDevice(std::string& device, std::string& driver);
  static IAESink* TrySink(const std::string& driver, std::string& device, AEAudioFormat& format);
  // The caller's format is changed only when a sink opened.
  static IAESink* Create(std::string& device, AEAudioFormat& format);
  // PULSE when a server answers, then ALSA; drivers without devices are
  // left out, and FILE is never listed.
  static void EnumerateEx(AESinkInfoList& list);
};
