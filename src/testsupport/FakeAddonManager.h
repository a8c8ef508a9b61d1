/*
 * Keeps add-on records in memory and answers questions about them through a table of callbacks. A
 * test adds records, marks some as outdated, and passes the result of Table to the code under
 * test; what that code changes, such as a setting or a disabled add-on, can then be read back
 * here. The callbacks that need the records hold a pointer to this object, so it must outlive the
 * table and its copies. One non-recursive mutex guards all data, so a callback that goes through
 * Find or Setting must not hold it already.
 */
#pragma once

#include "filesystem/protocols/AddonServices.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// An add-on manager over a fixed set of records, for the folders that ask
// the add-on system (AddonServices). Types carry their extension points;
// pretty names are "Pretty " + the extension point. Resource add-ons answer
// as their kind does: language (23) and images (22) by the names of the
// add-on system, the images kind by the name's end alone. Versions compare
// as dotted numbers.
class CFakeAddonManager
{
public:
  static std::string ExtensionPoint(int type)
  {
    static const std::map<int, std::string> points = {
        {1, "vrin.player.musicviz"},
        {2, "vrin.gui.skin"},
        {3, "vrin.pvrclient"},
        {4, "mivo.adsp"},
        {5, "vrin.python.script"},
        {6, "vrin.python.weather"},
        {7, "vrin.subtitle.module"},
        {9, "vrin.metadata.scraper.albums"},
        {10, "vrin.metadata.scraper.artists"},
        {11, "vrin.metadata.scraper.movies"},
        {12, "vrin.metadata.scraper.musicvideos"},
        {13, "vrin.metadata.scraper.tvshows"},
        {14, "vrin.ui.screensaver"},
        {15, "vrin.python.pluginsource"},
        {16, "vrin.addon.repository"},
        {18, "vrin.service"},
        {22, "mivo.resource.images"},
        {23, "mivo.resource.language"},
        {24, "mivo.resource.uisounds"},
        {25, "vrin.addon.video"},
        {26, "vrin.addon.audio"},
        {27, "vrin.addon.image"},
        {28, "vrin.addon.executable"},
        {29, "visualization-library"},
        {30, "vrin.metadata.scraper.library"},
        {31, "vrin.python.library"},
        {32, "vrin.python.module"},
    };
    // Numbers without an entry, such as 8 or 17, give an empty string.
    const auto found = points.find(type);
    return found != points.end() ? found->second : std::string();
  }

  // Strictly lower, so equal versions give false. "1.9.0" is lower than "1.10.0" because 9 < 10,
  // where comparing the text would say the opposite.
  static bool VersionLower(const std::string& lower, const std::string& higher)
  {
    int a[3] = {0, 0, 0};
    int b[3] = {0, 0, 0};
    // Reading stops at the first part that does not fit and the rest stay 0: "1.2" counts as
    // 1.2.0, and text after the third number is ignored.
    std::sscanf(lower.c_str(), "%d.%d.%d", &a[0], &a[1], &a[2]);
    std::sscanf(higher.c_str(), "%d.%d.%d", &b[0], &b[1], &b[2]);
    return std::lexicographical_compare(a, a + 3, b, b + 3);
  }

  // The stored record, shared with every answer.
  AddonRecordPtr Add(AddonRecord record, bool enabled = true)
  {
    auto shared = std::make_shared<const AddonRecord>(std::move(record));
    std::lock_guard lock(m_mutex);
    // Ids are not checked for duplicates; where an id occurs twice, lookups go through the entries
    // in the order they were added.
    m_addons.push_back({shared, enabled});
    return shared;
  }

  // Replaces the whole set. An id without a record does no harm, since getOutdatedAddons walks the
  // records and looks each one up here.
  void SetOutdated(std::set<std::string> ids)
  {
    std::lock_guard lock(m_mutex);
    m_outdated = std::move(ids);
  }

  // A setting that was never written reads as an empty string, the same as one written empty.
  std::string Setting(const std::string& addonId, const std::string& key) const
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_settings.find({addonId, key});
    return found != m_settings.end() ? found->second : std::string();
  }

  // Counts calls of the table's getAddon, including those that find nothing; the other callbacks
  // leave the number alone.
  size_t Lookups() const
  {
    std::lock_guard lock(m_mutex);
    return m_lookups;
  }

  AddonServices Table()
  {
    AddonServices table;
    table.getAddon = [this](const std::string& id, int type, bool enabledOnly) {
      std::lock_guard lock(m_mutex);
      ++m_lookups;
      for (const Entry& entry : m_addons)
      {
        // With enabledOnly false, both enabled and disabled add-ons match.
        if (entry.record->id != id || (enabledOnly && !entry.enabled))
          continue;
        // Type 0 accepts any type. On a mismatch the search goes on, as a later record may have
        // the same id and the wanted type.
        if (type == 0 || entry.record->IsType(type))
          return entry.record;
      }
      return AddonRecordPtr();
    };
    table.getAllAddons = [this](bool enabled) {
      std::lock_guard lock(m_mutex);
      AddonRecords found;
      for (const Entry& entry : m_addons)
      {
        // An exact match, unlike enabledOnly above: false lists the disabled add-ons alone, not
        // all of them.
        if (entry.enabled == enabled)
          found.push_back(entry.record);
      }
      return found;
    };
    table.getAddons = [this](int type, AddonRecords& addons, bool enabled) {
      std::lock_guard lock(m_mutex);
      // Results are appended to what the caller's list already holds, so success is measured by
      // growth: 3 entries before and 3 after means false.
      const size_t before = addons.size();
      for (const Entry& entry : m_addons)
      {
        if (entry.enabled == enabled && entry.record->IsType(type))
          addons.push_back(entry.record);
      }
      return addons.size() > before;
    };
    table.getOutdatedAddons = [this] {
      std::lock_guard lock(m_mutex);
      AddonRecords found;
      for (const Entry& entry : m_addons)
      {
        if (entry.enabled && m_outdated.count(entry.record->id) > 0)
          found.push_back(entry.record);
      }
      return found;
    };
    table.isDisabled = [this](const std::string& id) {
      std::lock_guard lock(m_mutex);
      // An unknown id is not disabled: the answer is true just for a record that exists and is
      // switched off.
      return std::any_of(m_addons.begin(), m_addons.end(), [&id](const Entry& entry) {
        return entry.record->id == id && !entry.enabled;
      });
    };
    table.disableAddon = [this](const std::string& id) {
      std::lock_guard lock(m_mutex);
      bool found = false;
      for (Entry& entry : m_addons)
      {
        if (entry.record->id == id)
        {
          // Changes each record with this id. The result says whether the id exists, so disabling
          // an add-on twice gives true both times.
          entry.enabled = false;
          found = true;
        }
      }
      return found;
    };
    table.translateType = [](int type, bool pretty) {
      const std::string point = ExtensionPoint(type);
      // An unknown type stays empty even when pretty is asked for, so callers never see a bare
      // "Pretty ".
      return pretty && !point.empty() ? "Pretty " + point : point;
    };
    table.typeFromName = [](const std::string& name) {
      // The inverse of ExtensionPoint, found by trying the numbers in turn; a type added above 40
      // would need a higher limit here.
      for (int type = 1; type <= 40; ++type)
      {
        if (ExtensionPoint(type) == name)
          return type;
      }
      return 0;
    };
    table.getTypeIcon = [](int type) {
      return type == 2 || type == 5 ? "DefaultAddonType" + std::to_string(type) + ".png"
                                    : std::string();
    };
    table.isVersionLower = &VersionLower;
    table.getSetting = [this](const std::string& addonId, const std::string& key) {
      // Takes no lock here, because Setting locks the mutex itself and a second lock on the same
      // thread would hang.
      return Setting(addonId, key);
    };
    table.updateSetting = [this](const std::string& addonId, const std::string& key,
                                 const std::string& value) {
      std::lock_guard lock(m_mutex);
      m_settings[{addonId, key}] = value;
    };
    table.isResourcePathAllowed = [this](const std::string& addonId, const std::string& relative) {
      const AddonRecordPtr addon = Find(addonId);
      if (addon == nullptr)
        return false;
      // Language add-ons allow exact names, so "sub/strings.po" is refused.
      if (addon->type == 23)
        return relative.empty() || relative == "langinfo.xml" || relative == "strings.po" ||
               relative == "strings.xml";
      // The empty check must come before back(), which is undefined on an empty string. Endings
      // are compared with case, so "a.PNG" is refused.
      if (addon->type == 22)
        return relative.empty() || relative.back() == '/' || EndsWith(relative, ".png") ||
               EndsWith(relative, ".jpg");
      return false;
    };
    table.getResourceFullPath = [this](const std::string& addonId, const std::string& relative) {
      const AddonRecordPtr addon = Find(addonId);
      return addon != nullptr ? PathUtils::AddFileToFolder(addon->path, relative) : std::string();
    };
    return table;
  }

private:
  // The enabled flag sits beside the record because the record is const and shared with callers,
  // while disableAddon has to change the flag.
  struct Entry
  {
    AddonRecordPtr record;
    bool enabled;
  };

  static bool EndsWith(const std::string& text, const std::string& end)
  {
    // The size check comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  // Ignores type and enabled state, so the resource callbacks also answer for a disabled add-on.
  AddonRecordPtr Find(const std::string& id) const
  {
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_addons)
    {
      if (entry.record->id == id)
        return entry.record;
    }
    return nullptr;
  }

  mutable std::mutex m_mutex;
  std::vector<Entry> m_addons;
  std::set<std::string> m_outdated;
  std::map<std::pair<std::string, std::string>, std::string> m_settings;
  size_t m_lookups = 0;
};

} // namespace testsupport
