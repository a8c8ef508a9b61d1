/*
 * Ties a set of interface sounds to the sound-skin setting: the set whose ID the setting holds
 * counts as in use, and the audio manager reloads when that set is installed.
 */
#include "addons/kinds/UISoundsResource.h"

#include "core/TextUtils.h"
#include "gui/engine/GUIAudioManager.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"

#include <memory>

namespace ADDON
{

CUISoundsResource::CUISoundsResource(const CPluginExtension* ext) : CResource(ext) {}

CUISoundsResource::CUISoundsResource(const AddonProps& props) : CResource(props) {}

AddonPtr CUISoundsResource::Clone() const
{
  return std::make_shared<CUISoundsResource>(*this);
}

bool CUISoundsResource::IsInUse() const
{
  return CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN) == ID();
}

void CUISoundsResource::OnPostInstall(bool /*update*/, bool /*modal*/)
{
  if (IsInUse())
    CGUIAudioManager::GetInstance().LoadSoundSkin();
}

bool CUISoundsResource::IsAllowed(const std::string& file) const
{
  if (!StaysInside(file))
    return false;
  // sounds.xml has to be the whole path, so one in a subfolder is refused.
  return TextUtils::EqualsNoCase(file, "sounds.xml") || PathUtils::HasExtension(file, ".wav");
}

} // namespace ADDON
