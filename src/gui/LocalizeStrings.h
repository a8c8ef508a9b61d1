#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct LocalizedEntry
{
  std::string strTranslated;
  // The English text the translation was made from; "" when not known.
  std::string strOriginal;
};

// A table of user-visible strings by number, filled from the language files
// of one language with the English strings as fall-back. Language folders
// hold "strings.po", or "strings.xml" in the older format.
//
// The GUI thread reloads the application's table while other threads read
// it, so a change builds a new table aside and swaps it in whole: a reader
// sees the old table or the new one, never one half built, and gets its text
// as a copy that no reload can free.
class CLocalizeStrings
{
public:
  static constexpr const char* DefaultLanguage = "resource.language.en_gb";

  CLocalizeStrings();
  virtual ~CLocalizeStrings();
  CLocalizeStrings(const CLocalizeStrings&) = delete;
  CLocalizeStrings& operator=(const CLocalizeStrings&) = delete;

  // The table of the interface language, into which the loaded skin's
  // strings are merged; add-ons keep tables of their own.
  static CLocalizeStrings& GetApplicationStrings();

  // "" for an id without a text.
  std::string Get(uint32_t id) const;

  // The folder prefix ends with a separator; the language is appended to it
  // as it stands. English fills what the language lacks, and the fixed unit
  // strings are set last. False, with an empty table, when neither the
  // language nor English loads.
  bool LoadLanguage(const std::string& prefix, const std::string& language);
  // Replaces the skin's own strings (31000 to 31999) by those of the folder.
  bool MergeSkinStrings(const std::string& prefix, const std::string& language);
  bool LoadFolder(const std::string& prefix, const std::string& language);
  // Only entries with a numeric "#id" context are read.
  bool LoadPoFile(const std::string& file, bool sourceLanguage);
  bool LoadXmlFile(const std::string& file);
  void RemoveAll();
  void RemoveSkinStrings();

private:
  using Table = std::map<uint32_t, LocalizedEntry>;

  static bool LoadFolder(Table& table, const std::string& prefix, const std::string& language);
  static bool LoadPoFile(Table& table, const std::string& file, bool sourceLanguage);
  static bool LoadXmlFile(Table& table, const std::string& file);
  static void RemoveSkinStrings(Table& table);

  // Runs edit on a copy of the table (an empty one with fromEmpty) and swaps
  // the result in; returns what edit returned.
  template<class Edit>
  bool Change(bool fromEmpty, Edit&& edit);

  // Serialises the changes.
  CCriticalSection m_changeLock;
  // Guards the pointer only; readers hold it for a copy of the pointer.
  mutable std::mutex m_tableLock;
  std::shared_ptr<const Table> m_table;
};
