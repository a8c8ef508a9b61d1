#include "jsonrpc/methods/ProfilesMethods.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/PasswordHash.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "profiles/ProfilesManager.h"

#include <cstdint>
#include <memory>

namespace JSONRPC
{
namespace
{

// A copy: the manager's list may change once its lock is let go.
bool ProfileAt(size_t index, CProfile& profile)
{
  const CProfile* found = CProfilesManager::GetInstance().GetProfile(index);
  if (found == nullptr)
    return false;
  profile = *found;
  return true;
}

// Equal texts, ASCII case ignored, in time that depends on the length only.
bool SameTextNoCase(std::string a, std::string b)
{
  if (a.size() != b.size() || a.empty())
    return false;
  TextUtils::ToUpper(a);
  TextUtils::ToUpper(b);
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i)
    differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

} // namespace

bool ProfilesMethods::PasswordOpens(const std::string& lockCode, const CVariant& password)
{
  const std::string value = password["value"].asString();
  const std::string encryption = password["encryption"].asString();
  if (encryption == "none")
    return !value.empty() && CPasswordHash::Verify(lockCode, value).matches;
  // A digest can only be held against a code stored as the same digest; a
  // salted hash has no digest to compare with.
  if (encryption == "md5")
    return CPasswordHash::IsLegacyDigest(lockCode) && SameTextNoCase(lockCode, value);
  return false;
}

CallStatus ProfilesMethods::GetProfiles(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  CProfilesManager& profiles = CProfilesManager::GetInstance();
  CFileItemList list;
  CProfile profile;
  for (size_t i = 0; ProfileAt(i, profile); ++i)
  {
    auto item = std::make_shared<CFileItem>(profile.getName());
    item->SetArt("thumb", profile.getThumb());
    list.Add(item);
  }
  CItemResultFiller::FillItemListResult("profileid", false, "profiles", list, parameterObject,
                                        result, list.Size());

  bool lockMode = false;
  const CVariant& properties = parameterObject["properties"];
  for (auto it = properties.arrayBegin(); it != properties.arrayEnd(); ++it)
    lockMode = lockMode || it->asString() == "lockmode";
  if (!lockMode || !result["profiles"].isArray())
    return Success;
  for (auto it = result["profiles"].arrayBegin(); it != result["profiles"].arrayEnd(); ++it)
  {
    const int index = profiles.GetProfileIndex((*it)["label"].asString());
    CProfile found;
    if (index == 0)
      found = profiles.GetMasterProfile();
    // Gone or renamed since the list was made: no lock to tell of.
    else if (index < 0 || !ProfileAt(static_cast<size_t>(index), found))
      found = CProfile();
    (*it)["lockmode"] = static_cast<int64_t>(found.getLockMode());
  }
  return Success;
}

CallStatus ProfilesMethods::GetCurrentProfile(const std::string& /*method*/,
                                              ITransportLayer* /*transport*/, IClient* /*client*/,
                                              const CVariant& parameterObject, CVariant& result)
{
  const CProfile profile = CProfilesManager::GetInstance().GetCurrentProfile();
  CVariant object(CVariant::VariantTypeObject);
  object["label"] = profile.getName();
  const CVariant& properties = parameterObject["properties"];
  for (auto it = properties.arrayBegin(); it != properties.arrayEnd(); ++it)
  {
    if (!it->isString())
      continue;
    const std::string field = it->asString();
    if (field == "lockmode")
      object["lockmode"] = static_cast<int64_t>(profile.getLockMode());
    else if (field == "thumbnail")
      object["thumbnail"] = profile.getThumb();
  }
  result = object;
  return Success;
}

CallStatus ProfilesMethods::LoadProfile(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  const int index = CProfilesManager::GetInstance().GetProfileIndex(
      parameterObject["profile"].asString());
  CProfile profile;
  if (index < 0 || !ProfileAt(static_cast<size_t>(index), profile))
    return InvalidParams;

  if (profile.getLockMode() != 0)
  {
    bool opened = false;
    if (parameterObject["prompt"].asBoolean())
    {
      bool cancelled = false;
      opened = g_passwordManager.IsProfileLockUnlocked(index, cancelled, true);
      if (!opened && cancelled)
        return InvalidParams;
    }
    if (!opened)
    {
      const CVariant& password = parameterObject["password"];
      // Nothing given is nothing tried.
      if (password.type() != CVariant::VariantTypeObject || password["value"].asString().empty())
        return InvalidParams;
      const std::string lockCode = profile.getLockCode();
      const CGUIPassword::ClientCode tried = g_passwordManager.TryClientCode(
          index, [&] { return PasswordOpens(lockCode, password); });
      std::string refusal;
      if (tried == CGUIPassword::ClientCode::LockedOut)
        refusal = "Too many wrong codes: the code must first be entered at the screen";
      else if (tried == CGUIPassword::ClientCode::Busy)
        refusal = "Another code is being checked";
      if (!refusal.empty())
      {
        result["method"] = "Profiles.LoadProfile";
        result["message"] = refusal;
      }
      // The same answer whatever part of the password was wrong.
      if (tried != CGUIPassword::ClientCode::Opened)
        return InvalidParams;
    }
  }
  // The switch runs later on the main thread and stops the server this
  // answer goes out on, so it cannot be waited for: what would make it fail
  // is looked at first, and said.
  std::string reason;
  if (!CProfilesManager::GetInstance().CanLoadSettings(static_cast<size_t>(index), reason))
  {
    result["method"] = "Profiles.LoadProfile";
    result["message"] = reason;
    return InvalidParams;
  }
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgSwitchProfile, index, -1);
  return Acknowledged;
}

} // namespace JSONRPC
