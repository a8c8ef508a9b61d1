#pragma once

namespace ActiveAE
{
class IAEResample;
}

// The one resampler implementation, made for the caller, who owns it.
class CAEResampleFactory
{
public:
  static ActiveAE::IAEResample* Create();
};
