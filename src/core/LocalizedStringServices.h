#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <memory>
#include <string>

// A string table of its own, as an add-on keeps one: numbered texts of one
// language with English filling the gaps. Any thread.
class ILocalizedStringTable
{
public:
  virtual ~ILocalizedStringTable() = default;
  // "" for an id without a text.
  virtual std::string Get(uint32_t id) const = 0;
};

// The texts of the language files, which are read above every library that
// shows text; the one table for them. Any thread, no lock held.
struct LocalizedStringServices
{
  // Filled by: gui (WireGui).
  // The application's string table: the text of the current language (or
  // the skin's) for a string id. Empty: "", as for an id without a text.
  CServiceSlot<std::string(uint32_t id)> getLocalizedString;
  // Filled by: gui (WireGui).
  // A new table of the language folder <prefix><language> (its strings.po,
  // else strings.xml), the default language's folder filling what it
  // lacks; null when neither folder loads. Empty: null, no strings.
  CServiceSlot<std::shared_ptr<const ILocalizedStringTable>(const std::string& prefix,
                                                            const std::string& language)>
      loadStringTable;
};
