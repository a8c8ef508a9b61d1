/*
 * Turns a device string into a sink that has opened and whose resulting format passed basic
 * checks. Create splits the string with ParseDevice and lets TrySink build and initialize the sink
 * on copies; the caller owns the raw pointer it gets, or null. EnumerateEx collects the device
 * lists per driver instead.
 */
#include "audio/sinks/AESinkFactory.h"

#include "audio/sinks/AESinkALSA.h"
#include "audio/sinks/AESinkFILE.h"
#include "audio/sinks/AESinkNULL.h"
#include "audio/sinks/AESinkPULSE.h"
#include "core/Log.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace
{

// A driver needs an entry both here and in MakeSink: without this one ParseDevice does not
// recognize its prefix.
constexpr const char* Drivers[] = {"ALSA", "PULSE", "FILE", "NULL"};

std::unique_ptr<IAESink> MakeSink(const std::string& driver)
{
  if (driver == "NULL")
    return std::make_unique<CAESinkNULL>();
  if (driver == "FILE")
    return std::make_unique<CAESinkFILE>();
  if (driver == "PULSE")
    return std::make_unique<CAESinkPULSE>();
  if (driver == "ALSA")
    return std::make_unique<CAESinkALSA>();
  return nullptr;
}

} // namespace

void CAESinkFactory::ParseDevice(std::string& device, std::string& driver)
{
  driver.clear();
  const size_t colon = device.find(':');
  if (colon == std::string::npos || colon == 0)
    return;
  std::string name = device.substr(0, colon);
  // toupper is undefined for negative values, hence the unsigned char parameter.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // A colon alone does not make a driver: "hw:0" stays whole with an empty driver, while "pulse:x"
  // becomes "PULSE" and "x".
  if (std::find_if(std::begin(Drivers), std::end(Drivers),
                   [&name](const char* known) { return name == known; }) == std::end(Drivers))
    return;
  driver = name;
  device = device.substr(colon + 1);
}

IAESink* CAESinkFactory::TrySink(const std::string& driver, std::string& device,
                                 AEAudioFormat& format)
{
  std::unique_ptr<IAESink> sink = MakeSink(driver);
  if (!sink)
    return nullptr;
  if (!sink->Initialize(format, device))
  {
    sink->Deinitialize();
    return nullptr;
  }
  const char* failure = nullptr;
  if (format.m_sampleRate == 0)
    failure = "Sink %s:%s returned invalid sample rate";
  else if (format.m_channelLayout.Count() == 0)
    failure = "Sink %s:%s returned invalid channel layout";
  if (failure)
  {
    CLog::Log(LOGERROR, failure, driver.c_str(), device.c_str());
    sink->Deinitialize();
    return nullptr;
  }
  if (format.m_frames < 256)
  {
    CLog::Log(LOGERROR, "Sink %s:%s returned invalid buffer size: %d", driver.c_str(),
              device.c_str(), static_cast<int>(format.m_frames));
    sink->Deinitialize();
    return nullptr;
  }
  return sink.release();
}

IAESink* CAESinkFactory::Create(std::string& device, AEAudioFormat& format)
{
  std::string driver;
  ParseDevice(device, driver);
  // A failing sink may already have altered the format, so it works on copies. The driver prefix
  // stays cut from the caller's device either way.
  AEAudioFormat tried = format;
  std::string triedDevice = device;
  IAESink* sink = TrySink(driver, triedDevice, tried);
  if (sink)
    format = tried;
  return sink;
}

void CAESinkFactory::EnumerateEx(AESinkInfoList& list)
{
  AESinkInfo pulse;
  pulse.m_sinkName = "PULSE";
  CAESinkPULSE::EnumerateDevicesEx(pulse.m_deviceInfoList);
  if (!pulse.m_deviceInfoList.empty())
    list.push_back(pulse);

  AESinkInfo alsa;
  alsa.m_sinkName = "ALSA";
  CAESinkALSA::EnumerateDevicesEx(alsa.m_deviceInfoList);
  if (!alsa.m_deviceInfoList.empty())
    list.push_back(alsa);
}
