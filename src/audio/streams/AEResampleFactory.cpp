/*
 * Creates the FFmpeg-based resampler behind the common interface.
 */
#include "audio/streams/AEResampleFactory.h"

#include "audio/streams/ActiveAEResampleFFMPEG.h"

ActiveAE::IAEResample* CAEResampleFactory::Create()
{
  return new ActiveAE::CActiveAEResampleFFMPEG();
}
