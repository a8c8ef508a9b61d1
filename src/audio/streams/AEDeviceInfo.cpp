/*
 * Turns a device description into readable text, one labelled line per field, with type and sample
 * formats written as names instead of numbers.
 */
#include "audio/streams/AEDeviceInfo.h"

#include <sstream>

const char* CAEDeviceInfo::DeviceTypeName(AEDeviceType type)
{
  // The enum can hold any 32-bit value, so one that matches no case falls out of the switch and
  // reads "INVALID".
  switch (type)
  {
    case AE_DEVTYPE_PCM:
      return "AE_DEVTYPE_PCM";
    case AE_DEVTYPE_IEC958:
      return "AE_DEVTYPE_IEC958";
    case AE_DEVTYPE_HDMI:
      return "AE_DEVTYPE_HDMI";
    case AE_DEVTYPE_DP:
      return "AE_DEVTYPE_DP";
  }
  return "INVALID";
}

std::string CAEDeviceInfo::ToText() const
{
  std::ostringstream out;
  out << "m_deviceName      : " << m_deviceName << '\n';
  out << "m_displayName     : " << m_displayName << '\n';
  out << "m_displayNameExtra: " << m_displayNameExtra << '\n';
  out << "m_deviceType      : " << DeviceTypeName(m_deviceType) << '\n';
  out << "m_channels        : " << m_channels.ToText() << '\n';
  // The comma goes before each entry but the first, so 44100 and 48000 print as "44100,48000"; an
  // empty list leaves just the label.
  out << "m_sampleRates     : ";
  for (size_t i = 0; i < m_sampleRates.size(); ++i)
    out << (i ? "," : "") << m_sampleRates[i];
  out << '\n';
  out << "m_dataFormats     : ";
  for (size_t i = 0; i < m_dataFormats.size(); ++i)
    out << (i ? "," : "") << FormatName(m_dataFormats[i]);
  out << '\n';
  return out.str();
}
