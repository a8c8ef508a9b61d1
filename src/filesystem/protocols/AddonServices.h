#pragma once

#include "core/ServiceStore.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What the folders over add-ons (resource://, plugin://, addons://) read of
// one add-on, installed or offered by a repository. Types are the numbers of
// the add-on type enumeration; contents those of a plug-in source (1 audio,
// 2 image, 3 executable, 4 video).
struct AddonRecord
{
  std::string id;
  std::string name;
  // The main type; otherTypes are further extension points it serves.
  int type = 0;
  std::vector<int> otherTypes;
  std::string version;
  // The add-on's folder, and its main file (the script of a plug-in).
  std::string path;
  std::string libPath;
  std::string icon;
  std::string fanart;
  // The ids of the add-ons it depends on.
  std::set<std::string> dependencies;
  // The version of the scripting interface ("vrin.python") it was written
  // for; "0.0.0" when it does not ask for one.
  std::string pythonApiVersion = "0.0.0";
  // "DEPSNOTMET" when dependencies are missing, else a reason or empty.
  std::string broken;
  // A plug-in source (plug-ins and scripts), with the contents it provides.
  bool isPluginSource = false;
  std::set<int> providedContents;
  // A resource add-on (language, images, interface sounds).
  bool isResource = false;

  bool IsType(int wanted) const
  {
    return wanted == type ||
           std::find(otherTypes.begin(), otherTypes.end(), wanted) != otherTypes.end();
  }
};

using AddonRecordPtr = std::shared_ptr<const AddonRecord>;
using AddonRecords = std::vector<AddonRecordPtr>;

// What those folders ask of the add-on system: the manager, its type table,
// version order, add-on settings and resource files. Called on the listing
// thread (a background listing job, or the thread that opens a resource file)
// with no lock held; getSetting and updateSetting on a plug-in script's thread
// under the plug-in handle lock, so they must not call back into the plug-in
// folder. Empty, no add-on is installed or known: look-ups find nothing, lists
// are empty, types have no names and no resource file is allowed.
struct AddonServices
{
  // Filled by: application (WireApplication).
  // The installed add-on with that id as the add-on manager knows it; type 0
  // accepts any type; enabledOnly leaves disabled ones out. Empty: null.
  CServiceSlot<AddonRecordPtr(const std::string& id, int type, bool enabledOnly)> getAddon;
  // Filled by: application (WireApplication).
  // Every installed add-on whose enabled state equals the flag. Empty: none.
  CServiceSlot<AddonRecords(bool enabled)> getAllAddons;
  // Filled by: application (WireApplication).
  // The installed add-ons of one type with that enabled state, appended;
  // false when there is none. Empty: false.
  CServiceSlot<bool(int type, AddonRecords& addons, bool enabled)> getAddons;
  // Filled by: addons (WireAddons).
  // The enabled add-ons for which a repository offers a higher version.
  // Empty: none.
  CServiceSlot<AddonRecords()> getOutdatedAddons;
  // Filled by: addons (WireAddons).
  // Whether the id is in the manager's set of disabled add-ons. Empty: false.
  CServiceSlot<bool(const std::string& id)> isDisabled;
  // Filled by: addons (WireAddons).
  // Disables the installed add-on with that id (true when it was disabled
  // already); false when there is none, it may not be disabled or the
  // database refuses. Empty: false.
  CServiceSlot<bool(const std::string& id)> disableAddon;

  // Filled by: addons (WireAddons).
  // Type table: the type's extension point, or with pretty its localized
  // name ("" for a type outside the table). Empty: "".
  CServiceSlot<std::string(int type, bool pretty)> translateType;
  // Filled by: addons (WireAddons).
  // Type table: the type of an extension point, compared exactly. Empty: 0
  // ("unknown").
  CServiceSlot<int(const std::string& extensionPoint)> typeFromName;
  // Filled by: addons (WireAddons).
  // Type table: the type's default icon file, "" for types without one.
  CServiceSlot<std::string(int type)> getTypeIcon;
  // Filled by: addons (WireAddons).
  // Version order (epoch, upstream, revision): lower comes before higher.
  // Empty: false, so no update is ever announced.
  CServiceSlot<bool(const std::string& lower, const std::string& higher)> isVersionLower;

  // Filled by: addons (WireAddons).
  // The enabled add-on's setting value: the user's, else the default; ""
  // for an add-on or a key it does not know. Empty: "".
  CServiceSlot<std::string(const std::string& addonId, const std::string& key)> getSetting;
  // Filled by: addons (WireAddons).
  // Stores the enabled add-on's setting value in its user settings file
  // (special://profile/addon_data/<id>/settings.xml), which the add-on's
  // running objects then reload. Empty: not stored.
  CServiceSlot<void(const std::string& addonId, const std::string& key, const std::string& value)>
      updateSetting;

  // Filled by: application (WireApplication).
  // Resource add-ons: whether the resource lets a file or folder (relative
  // to its top, "" for the top) be read; each kind of resource answers for
  // itself. Empty: false.
  CServiceSlot<bool(const std::string& addonId, const std::string& relativePath)>
      isResourcePathAllowed;
  // Filled by: application (WireApplication).
  // Resource add-ons: the real path of a relative path (the resource's
  // location joined with it). Empty: "".
  CServiceSlot<std::string(const std::string& addonId, const std::string& relativePath)>
      getResourceFullPath;
};
