/*
 * Pairs FFmpeg's global network init and deinit behind one mutex-guarded flag, so repeated calls
 * to either method do nothing until the other has run.
 */
#include "player/streams/demuxers/FFmpegRegistration.h"

extern "C"
{
#include <libavformat/avformat.h>
}

#include <mutex>

namespace
{

std::mutex registrationLock;
bool registered = false;

} // namespace

void CFFmpegRegistration::Register()
{
  const std::lock_guard<std::mutex> lock(registrationLock);
  if (registered)
    return;
  avformat_network_init();
  registered = true;
}

void CFFmpegRegistration::Unregister()
{
  const std::lock_guard<std::mutex> lock(registrationLock);
  if (!registered)
    return;
  avformat_network_deinit();
  registered = false;
}
