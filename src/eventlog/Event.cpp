/*
 * Builds the entries of the event log and turns their stored values into text on reading. The
 * constructors of the derived events all end in the one IEvent constructor that fills the fields,
 * and differ in where label, icon and level come from. Label, description and details stay
 * variants until a getter passes them through Resolve, so the same event can read differently
 * after a language change.
 */
#include "eventlog/Event.h"

#include "addons/Addon.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"

namespace
{

// A text is returned as it is, and a number is looked up as a string id. Null goes the way of
// texts, so details that were left out are not looked up as string 0.
std::string Resolve(const CVariant& value)
{
  if (value.isString() || value.isNull())
    return value.asString();
  return GetServices<LocalizedStringServices>()->getLocalizedString(
      static_cast<uint32_t>(value.asUnsignedInteger()));
}

} // namespace

IEvent::IEvent(const CVariant& label, const CVariant& description, const std::string& icon,
               const CVariant& details, EventLevel level)
    : IEvent(TextUtils::CreateUUID(), label, description, icon, details, level)
{}

// The time is taken when the event is made, not when it is added to a log.
IEvent::IEvent(const std::string& identifier, const CVariant& label, const CVariant& description,
               const std::string& icon, const CVariant& details, EventLevel level)
    : m_identifier(identifier), m_label(label), m_description(description), m_icon(icon),
      m_details(details), m_level(level), m_dateTime(CDateTime::GetCurrentDateTime())
{}

std::string IEvent::GetLabel() const
{
  return Resolve(m_label);
}

std::string IEvent::GetDescription() const
{
  return Resolve(m_description);
}

std::string IEvent::GetDetails() const
{
  return Resolve(m_details);
}

CNotificationEvent::CNotificationEvent(const CVariant& label, const CVariant& description,
                                       const std::string& icon, EventLevel level,
                                       const CVariant& details)
    : IEvent(label, description, icon, details, level)
{}

// Level comes before details here, the other way round from IEvent, because details may be left
// out.
CNotificationEvent::CNotificationEvent(const std::string& identifier, const CVariant& label,
                                       const CVariant& description, const std::string& icon,
                                       EventLevel level, const CVariant& details)
    : IEvent(identifier, label, description, icon, details, level)
{}

CMediaLibraryEvent::CMediaLibraryEvent(const std::string& mediaType, const std::string& mediaPath,
                                       const CVariant& label, const CVariant& description,
                                       const std::string& icon, const CVariant& details)
    : IEvent(label, description, icon, details, EventLevel::Warning), m_mediaType(mediaType),
      m_mediaPath(mediaPath)
{}

CAddonManagementEvent::CAddonManagementEvent(const std::shared_ptr<const ADDON::IAddon>& addon,
                                             const CVariant& description)
    : CAddonManagementEvent(addon, EventLevel::Information, description)
{}

// Without an add-on the label, icon and add-on id are empty, but the event still gets a fresh
// identifier and so is not refused by the log for lacking one.
CAddonManagementEvent::CAddonManagementEvent(const std::shared_ptr<const ADDON::IAddon>& addon,
                                             EventLevel level, const CVariant& description)
    : IEvent(addon ? addon->Name() : std::string(), description, addon ? addon->Icon() : "",
             CVariant(), level),
      m_addonId(addon ? addon->ID() : std::string())
{}
