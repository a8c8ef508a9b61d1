#include "application/ApplicationVolumeHandling.h"

#include "audio/engine/AEEngineAccess.h"
#include "commands/AnnouncementManager.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "core/XmlHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace
{

// Stand in for the audio engine while there is none. The peripherals that
// may take mute over plug in at the marked places.
std::atomic<float> g_fallbackVolumeLevel{CApplicationVolumeHandling::VOLUME_MAXIMUM};
std::atomic<bool> g_fallbackMute{false};

float ClampLevel(float level)
{
  return std::clamp(level, CApplicationVolumeHandling::VOLUME_MINIMUM,
                    CApplicationVolumeHandling::VOLUME_MAXIMUM);
}

std::string FormatLevel(float level)
{
  // Six decimals like "%f", but independent of the process locale.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), level,
                                    std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

} // namespace

bool CApplicationVolumeHandling::Load(const TiXmlNode* settings)
{
  if (settings == nullptr)
    return false;

  const TiXmlElement* audio = settings->FirstChildElement("audio");
  if (audio == nullptr)
    return true;

  bool muted = m_muted;
  XmlHelpers::GetBoolean(audio, "mute", muted);
  m_muted = muted;

  float level = VOLUME_MAXIMUM;
  // A damaged value must not leave the level outside its range.
  if (!XmlHelpers::GetFloat(audio, "fvolumelevel", level) || std::isnan(level))
    level = VOLUME_MAXIMUM;
  m_volumeLevel = ClampLevel(level);
  return true;
}

bool CApplicationVolumeHandling::Save(TiXmlNode* settings) const
{
  if (settings == nullptr)
    return false;

  TiXmlNode* audio = settings->InsertEndChild(TiXmlElement("audio"));
  if (audio == nullptr)
    return false;

  XmlHelpers::SetBoolean(audio, "mute", m_muted);
  XmlHelpers::SetString(audio, "fvolumelevel", FormatLevel(m_volumeLevel));
  return true;
}

void CApplicationVolumeHandling::SetVolume(float value, bool isPercentage)
{
  if (std::isnan(value))
    return;
  if (isPercentage)
    value /= 100.0f;

  StoreLevel(ClampLevel(value));
  VolumeChanged();
}

void CApplicationVolumeHandling::ApplyVolumeLevel(float level)
{
  if (std::isnan(level))
    return;
  StoreLevel(ClampLevel(level));
}

void CApplicationVolumeHandling::StoreLevel(float level)
{
  m_volumeLevel = level;
  if (IAE* engine = CAEEngineAccess::GetEngine())
    engine->SetVolume(level);
  else
    g_fallbackVolumeLevel = level;
}

void CApplicationVolumeHandling::Mute()
{
  // Peripherals seam: a device that takes mute over ends the request here.
  if (IAE* engine = CAEEngineAccess::GetEngine())
    engine->SetMute(true);
  else
    g_fallbackMute = true;
  m_muted = true;
  VolumeChanged();
}

void CApplicationVolumeHandling::UnMute()
{
  // Peripherals seam as in Mute.
  if (IAE* engine = CAEEngineAccess::GetEngine())
    engine->SetMute(false);
  else
    g_fallbackMute = false;
  m_muted = false;
  VolumeChanged();
}

void CApplicationVolumeHandling::ToggleMute()
{
  if (m_muted)
    UnMute();
  else
    Mute();
}

bool CApplicationVolumeHandling::IsMuted() const
{
  // Peripherals seam: a device that took mute over answers first.
  if (IAE* engine = CAEEngineAccess::GetEngine())
    return engine->IsMuted() || engine->GetVolume() <= VOLUME_MINIMUM;
  return g_fallbackMute || g_fallbackVolumeLevel == VOLUME_MINIMUM;
}

void CApplicationVolumeHandling::VolumeChanged() const
{
  CVariant data(CVariant::VariantTypeObject);
  // Clients are promised a whole percentage from 0 to 100.
  data["volume"] = static_cast<int64_t>(std::lround(static_cast<double>(m_volumeLevel) * 100.0));
  data["muted"] = static_cast<bool>(m_muted);
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Application, "vrin",
                                                             "OnVolumeChanged", data);
  // Player seam: a player that controls volume itself gets level and mute.
}
