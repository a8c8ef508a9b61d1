/*
 * Keeps a table from ids to texts, filled from strings.po or strings.xml, and replaces it as a
 * whole on each change. The public loaders and removers go through Change, which edits a table
 * that readers cannot see yet and then swaps the pointer. Get therefore never meets a half-loaded
 * table and does not wait for files. Loading adds to the table and as a rule keeps a text that is
 * present, which is why the wanted language is read before the default one.
 */
#include "gui/LocalizeStrings.h"

#include "core/Log.h"
#include "core/POUtils.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStringsServices.h"
#include "paths/PathUtils.h"

#include <climits>
#include <cstdlib>
#include <utility>

namespace
{

// Both ends belong to the range that is dropped when the skin strings are replaced.
constexpr uint32_t FirstSkinString = 31000;
constexpr uint32_t LastSkinString = 31999;

// Unit strings the weather and the speed read-outs rely on, whatever the
// language files say.
constexpr std::pair<uint32_t, const char*> FixedStrings[] = {
    {20022, ""},
    {20027, "\xC2\xB0"
            "F"},
    {20028, "K"},
    {20029, "\xC2\xB0"
            "C"},
    {20030, "\xC2\xB0R\xC3\xA9"},
    {20031, "\xC2\xB0Ra"},
    {20032, "\xC2\xB0R\xC3\xB8"},
    {20033, "\xC2\xB0"
            "De"},
    {20034, "\xC2\xB0N"},
    {20200, "km/h"},
    {20201, "m/min"},
    {20202, "m/s"},
    {20203, "ft/h"},
    {20204, "ft/min"},
    {20205, "ft/s"},
    {20206, "mph"},
    {20207, "kts"},
    {20208, "Beaufort"},
    {20209, "inch/s"},
    {20210, "yard/s"},
    {20211, "Furlong/Fortnight"},
};

bool IsDefaultLanguage(const std::string& language)
{
  return TextUtils::EqualsNoCase(language, CLocalizeStrings::DefaultLanguage);
}

// The C library's text-to-int reading, without its undefined overflow.
uint32_t IdFromText(const char* text)
{
  // Text without a number gives id 0, and a negative one wraps: "-1" becomes 4294967295.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX)
    value = INT_MAX;
  else if (value < INT_MIN)
    value = INT_MIN;
  return static_cast<uint32_t>(static_cast<int>(value));
}

} // namespace

// The table pointer is set from the start, so Get needs no null test.
CLocalizeStrings::CLocalizeStrings() : m_table(std::make_shared<const Table>()) {}

CLocalizeStrings::~CLocalizeStrings() = default;

CLocalizeStrings& CLocalizeStrings::GetApplicationStrings()
{
  static CLocalizeStrings strings;
  return strings;
}

std::string CLocalizeStrings::Get(uint32_t id) const
{
  // The copied pointer keeps this table alive during the lookup, even if a change swaps in another
  // one meanwhile.
  std::shared_ptr<const Table> table;
  {
    std::lock_guard lock(m_tableLock);
    table = m_table;
  }
  const auto found = table->find(id);
  if (found == table->end())
    return std::string();
  return found->second.strTranslated;
}

// Runs edit on a new table, empty or copied from the current one, and installs it whatever edit
// returns. An edit that fails must therefore leave the table in the state it wants readers to see.
template<class Edit>
bool CLocalizeStrings::Change(bool fromEmpty, Edit&& edit)
{
  // Held from the copy to the swap; otherwise two changes could start from the same table and the
  // later swap would lose the earlier one. An edit uses the overloads that take the table, since a
  // nested Change would not survive the outer swap.
  CScopedLock change(m_changeLock);
  auto table = std::make_shared<Table>();
  if (!fromEmpty)
  {
    std::lock_guard lock(m_tableLock);
    *table = *m_table;
  }
  const bool result = edit(*table);
  // Freed outside the pointer's lock, by the last reader that holds it.
  std::shared_ptr<const Table> old;
  {
    // This lock covers only the exchange, so readers are held up briefly however long the edit
    // took.
    std::lock_guard lock(m_tableLock);
    old = std::exchange(m_table, std::move(table));
  }
  return result;
}

bool CLocalizeStrings::LoadLanguage(const std::string& prefix, const std::string& language)
{
  return Change(true, [&](Table& table) {
    // True while the default language still has to be read to fill gaps.
    bool fallback = !IsDefaultLanguage(language);
    if (!LoadFolder(table, prefix, language))
    {
      // Without the wanted language the default one takes its place; if that was the wanted one,
      // or is missing too, loading fails.
      if (!fallback || !LoadFolder(table, prefix, DefaultLanguage))
      {
        // The table is installed on failure too, so it is emptied: the previous language does not
        // stay.
        table.clear();
        return false;
      }
      fallback = false;
    }
    if (fallback)
      LoadFolder(table, prefix, DefaultLanguage);

    // Written last, so that these texts replace whatever the files gave for the same ids.
    for (const auto& [id, text] : FixedStrings)
      table[id].strTranslated = text;
    return true;
  });
}

bool CLocalizeStrings::MergeSkinStrings(const std::string& prefix, const std::string& language)
{
  return Change(false, [&](Table& table) {
    // The old skin's texts have to go first, because the loads below would keep them in place of
    // the new ones.
    RemoveSkinStrings(table);
    // Only a missing default language reports failure; for another language the default is tried
    // next and the result is true either way.
    if (!LoadFolder(table, prefix, language) && IsDefaultLanguage(language))
      return false;
    if (!IsDefaultLanguage(language))
      LoadFolder(table, prefix, DefaultLanguage);
    return true;
  });
}

bool CLocalizeStrings::LoadFolder(const std::string& prefix, const std::string& language)
{
  return Change(false, [&](Table& table) { return LoadFolder(table, prefix, language); });
}

bool CLocalizeStrings::LoadPoFile(const std::string& file, bool sourceLanguage)
{
  return Change(false, [&](Table& table) { return LoadPoFile(table, file, sourceLanguage); });
}

bool CLocalizeStrings::LoadXmlFile(const std::string& file)
{
  return Change(false, [&](Table& table) { return LoadXmlFile(table, file); });
}

void CLocalizeStrings::RemoveAll()
{
  // The edit has nothing to do, as the new table already starts empty.
  Change(true, [](Table&) { return true; });
}

void CLocalizeStrings::RemoveSkinStrings()
{
  Change(false, [](Table& table) {
    RemoveSkinStrings(table);
    return true;
  });
}

bool CLocalizeStrings::LoadFolder(Table& table, const std::string& prefix,
                                  const std::string& language)
{
  std::string folder = CSpecialPaths::TranslatePath(prefix + language);
  if (!XFILE::CDirectory::Exists(folder))
  {
    // The folder may carry another name for the same language, so the lookup gets a second try
    // before giving up.
    const std::string addon = GetServices<LocalizeStringsServices>()->findLegacyLanguage(language);
    if (!addon.empty())
      folder = CSpecialPaths::TranslatePath(prefix + addon);
    if (addon.empty() || !XFILE::CDirectory::Exists(folder))
    {
      CLog::Log(LOGDEBUG,
                "LocalizeStrings: no translation available in currently set gui language, at "
                "path %s",
                folder.c_str());
      return false;
    }
  }

  // In a source language file the text itself is the msgid, so the parser has to be told which
  // kind it reads.
  const bool source = IsDefaultLanguage(language) || TextUtils::EqualsNoCase(language, "English");
  if (LoadPoFile(table, PathUtils::AddFileToFolder(folder, "strings.po"), source))
    return true;

  CLog::Log(LOGDEBUG, "LocalizeStrings: no strings.po file exist at %s, fallback to strings.xml",
            folder.c_str());
  return LoadXmlFile(table, PathUtils::AddFileToFolder(folder, "strings.xml"));
}

bool CLocalizeStrings::LoadPoFile(Table& table, const std::string& file, bool sourceLanguage)
{
  CPODocument document;
  if (!document.LoadFile(file))
    return false;

  int counter = 0;
  while (document.GetNextEntry())
  {
    // Entries without a numeric id cannot be placed in the table.
    if (document.GetEntryType() != POEntryType::NumericId)
      continue;
    const uint32_t id = static_cast<uint32_t>(document.GetEntryID());
    const auto found = table.find(id);
    const bool present = found != table.end();
    document.ParseEntry(sourceLanguage);

    if (sourceLanguage)
    {
      const std::string& msgid = document.GetMsgid();
      if (msgid.empty())
        continue;
      if (present)
      {
        const std::string& original = found->second.strOriginal;
        // The translation stays when there is no original to compare or when it was made from this
        // same English text. If the stored original is "Open" and the English file now says
        // "Launch" for that id, the translation belongs to an older meaning and "Launch" replaces
        // it.
        if (original.empty() || original == msgid)
          continue;
        CLog::Log(LOGDEBUG,
                  "POParser: id:%i was recently re-used in the English string file, which is "
                  "not yet changed in the translated file. Using the English string instead",
                  static_cast<int>(id));
      }
      table[id].strTranslated = msgid;
      ++counter;
      continue;
    }

    // An untranslated entry is left out, so that the default language can fill its id later.
    if (present || document.GetMsgstr().empty())
      continue;
    LocalizedEntry& entry = table[id];
    entry.strTranslated = document.GetMsgstr();
    // Kept for the comparison with the English file, which is read afterwards.
    entry.strOriginal = document.GetMsgid();
    ++counter;
  }

  CLog::Log(LOGDEBUG, "POParser: loaded %i strings from file %s", counter, file.c_str());
  return true;
}

bool CLocalizeStrings::LoadXmlFile(Table& table, const std::string& file)
{
  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    CLog::Log(LOGDEBUG, "unable to load %s: %s at line %d", file.c_str(), document.ErrorDesc(),
              document.ErrorRow());
    return false;
  }

  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->NoChildren() || root->ValueStr() != "strings")
  {
    CLog::Log(LOGERROR, "%s Doesn't contain <strings>", file.c_str());
    return false;
  }

  for (const TiXmlElement* element = root->FirstChildElement("string"); element != nullptr;
       element = element->NextSiblingElement("string"))
  {
    const char* idText = element->Attribute("id");
    const TiXmlNode* text = element->FirstChild();
    // An element without an id or without content is skipped and takes up no id.
    if (idText == nullptr || text == nullptr)
      continue;
    // Does nothing when the id is present. The empty original exempts this text from the re-use
    // check, so a later English strings.po does not replace it.
    table.try_emplace(IdFromText(idText), LocalizedEntry{text->ValueStr(), std::string()});
  }
  return true;
}

void CLocalizeStrings::RemoveSkinStrings(Table& table)
{
  // Relies on the table being ordered by id: the erased range runs from the first id not below
  // 31000 up to the first one above 31999, so 31999 goes and 32000 stays.
  table.erase(table.lower_bound(FirstSkinString), table.upper_bound(LastSkinString));
}
