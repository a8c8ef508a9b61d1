#pragma once

#include "core/DateTime.h"
#include "core/Variant.h"

#include <memory>
#include <string>

namespace ADDON
{
class IAddon;
}

enum class EventLevel : int
{
  Basic = 0,
  Information = 1,
  Warning = 2,
  Error = 3,
};

// One entry of the event log. Label, description and details are either a
// text or a localized-string id, resolved when read so that a language
// change shows in entries made before it. Immutable once made; any thread.
class IEvent
{
public:
  virtual ~IEvent() = default;

  virtual const char* GetType() const = 0;

  const std::string& GetIdentifier() const { return m_identifier; }
  std::string GetLabel() const;
  std::string GetDescription() const;
  std::string GetDetails() const;
  const std::string& GetIcon() const { return m_icon; }
  EventLevel GetLevel() const { return m_level; }
  const CDateTime& GetDateTime() const { return m_dateTime; }

protected:
  // A new unique identifier and the current time.
  IEvent(const CVariant& label, const CVariant& description, const std::string& icon,
         const CVariant& details, EventLevel level);
  // An explicit identifier: an empty one makes an event the log refuses.
  IEvent(const std::string& identifier, const CVariant& label, const CVariant& description,
         const std::string& icon, const CVariant& details, EventLevel level);

private:
  std::string m_identifier;
  CVariant m_label;
  CVariant m_description;
  std::string m_icon;
  CVariant m_details;
  EventLevel m_level;
  CDateTime m_dateTime;
};

using EventPtr = std::shared_ptr<const IEvent>;

class CNotificationEvent : public IEvent
{
public:
  CNotificationEvent(const CVariant& label, const CVariant& description,
                     const std::string& icon = "", EventLevel level = EventLevel::Information,
                     const CVariant& details = CVariant());
  CNotificationEvent(const std::string& identifier, const CVariant& label,
                     const CVariant& description, const std::string& icon, EventLevel level,
                     const CVariant& details = CVariant());

  const char* GetType() const override { return "NotificationEvent"; }
};

// A library item the scanners could not add: a warning with the item's media
// type and path.
class CMediaLibraryEvent : public IEvent
{
public:
  CMediaLibraryEvent(const std::string& mediaType, const std::string& mediaPath,
                     const CVariant& label, const CVariant& description, const std::string& icon,
                     const CVariant& details = CVariant());

  const char* GetType() const override { return "MediaLibraryEvent"; }
  const std::string& GetMediaType() const { return m_mediaType; }
  const std::string& GetMediaPath() const { return m_mediaPath; }

private:
  std::string m_mediaType;
  std::string m_mediaPath;
};

// An add-on enabled, disabled, installed, updated or removed: labelled with
// its name, shown with its icon.
class CAddonManagementEvent : public IEvent
{
public:
  CAddonManagementEvent(const std::shared_ptr<const ADDON::IAddon>& addon,
                        const CVariant& description);
  CAddonManagementEvent(const std::shared_ptr<const ADDON::IAddon>& addon, EventLevel level,
                        const CVariant& description);

  const char* GetType() const override { return "AddonManagementEvent"; }
  const std::string& GetAddonId() const { return m_addonId; }

private:
  std::string m_addonId;
};
