#pragma once

#include "core/ServiceStore.h"
#include "filesystem/protocols/AddonServices.h"

#include <functional>
#include <string>

class CFileItem;
class CVariant;

// What the addons:// folders ask of the add-on database, the repository
// updater, the OK dialog and the texture manager. Called on the listing
// thread (a background listing job) with no lock held. Empty, no repository
// was ever checked and none can be, nothing matches a search, items carry
// no add-on properties, no dialog shows and the skin has no textures.
struct AddonsDirectoryServices
{
  // Filled by: addons (WireAddons).
  // The add-ons whose name, summary or description contain the text. Empty:
  // none.
  CServiceSlot<AddonRecords(const std::string& text)> searchAddons;
  // Filled by: addons (WireAddons).
  // The add-ons listed by any repository that is not disabled. Empty: none.
  CServiceSlot<AddonRecords()> getAllRepositoryAddons;
  // Filled by: addons (WireAddons).
  // The add-ons the repository lists, appended; false when the repository has
  // no recorded check (no checksum or last-check time). Empty: false.
  CServiceSlot<bool(const std::string& repositoryId, AddonRecords& addons)> getRepositoryAddons;
  // Filled by: addons (WireAddons).
  // The item properties "Addon.ID", "Addon.Type", "Addon.Name", "Addon.Version"
  // and the others of the add-on's whole record (the installed one of that
  // version, else the newest offered one). Empty: none are set.
  CServiceSlot<void(const AddonRecord& addon, CFileItem& item)> setItemProperties;
  // Filled by: addons (WireAddons).
  // What setItemProperties does, for the items of one listing: the setter
  // reads the add-on database through one connection, kept while it lives,
  // on the thread that got it. Empty: each item goes through
  // setItemProperties.
  CServiceSlot<std::function<void(const AddonRecord& addon, CFileItem& item)>()>
      listingItemProperties;

  // Filled by: addons/repository (WireAddonRepository).
  // Queues a check of the repository unless one is queued, and resets the
  // updater's done event; true when a check is queued or running. Empty: false,
  // nothing will be checked.
  CServiceSlot<bool(const AddonRecord& repository, bool showProgress)> checkRepository;
  // Filled by: addons/repository (WireAddonRepository).
  // Waits at most the time for the queued checks to finish; true once they
  // have. Empty: false at once.
  CServiceSlot<bool(unsigned int milliseconds)> waitForRepositoryChecks;

  // Filled by: dialogs (WireDialogs).
  // Shows a heading and a text (a string or a string id) and returns once the
  // user confirmed. Empty: nothing shows.
  CServiceSlot<void(const std::string& heading, const CVariant& text)> showOK;
  // Filled by: rendering/gui (WireGuiRendering).
  // Texture manager: whether the skin has a texture of that name. Empty: no.
  CServiceSlot<bool(const std::string& name)> hasTexture;
};
