/*
 * Keeps gain and peak per kind in a two-element array indexed by the kind number less one,
 * checking the kind before each access.
 */
#include "music/ReplayGain.h"

#include <cstdlib>

void ReplayGain::Info::SetGain(const std::string& text)
{
  // Parsing stops at the first unusable character: "-6.5 dB" gives -6.5, and text without a number
  // gives 0.
  gain = static_cast<float>(std::strtod(text.c_str(), nullptr));
}

void ReplayGain::Info::SetPeak(const std::string& text)
{
  peak = static_cast<float>(std::strtod(text.c_str(), nullptr));
}

const ReplayGain::Info& ReplayGain::Get(int type) const
{
  static const Info unset;
  if (type != Album && type != Track)
    return unset;
  return m_data[type - 1];
}

void ReplayGain::Set(int type, const Info& info)
{
  if (type == Album || type == Track)
    m_data[type - 1] = info;
}

void ReplayGain::ParseGain(int type, const std::string& text)
{
  if (type == Album || type == Track)
    m_data[type - 1].SetGain(text);
}

void ReplayGain::ParsePeak(int type, const std::string& text)
{
  if (type == Album || type == Track)
    m_data[type - 1].SetPeak(text);
}
