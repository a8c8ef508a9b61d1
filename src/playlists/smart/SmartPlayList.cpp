/*
 * Holds a smart playlist (rules, grouping, limit and sort order) and converts it between an XML
 * file, a JSON object and a database where clause. Loading XML runs ReadName for the type and
 * name, then LoadFromXml for the rest; JSON text is parsed and goes to the CVariant form of Load.
 * Neither route resets first, so fields that the source leaves out keep the values they had. The
 * list modifier at the end uses the JSON route to take a listing's sort order from the "xsp"
 * option of its path.
 */
#include "playlists/smart/SmartPlayList.h"

#include "core/FileAccessServices.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/FileAccess.h"
#include "filesystem/util/Util.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/PlayListFormat.h"

#include <cstdlib>

namespace
{

// The XML and JSON routes both call this once the type is set, so the type tests further down need
// not know these two names. Other names pass through unchecked.
void RenameOldTypes(std::string& type)
{
  if (type == "music")
    type = "songs";
  else if (type == "video")
    type = "musicvideos";
}

const TiXmlElement* Child(const TiXmlNode* root, const char* name)
{
  return root != nullptr ? root->FirstChildElement(name) : nullptr;
}

// Null covers a missing element and an empty one alike, so an empty limit element leaves m_limit
// as it was.
const char* ChildText(const TiXmlElement* element)
{
  if (element == nullptr || element->FirstChild() == nullptr)
    return nullptr;
  return element->FirstChild()->Value();
}

// TinyXML's InsertEndChild stores a clone. The text therefore has to be in the element before the
// element goes into its parent, and the locals may die here.
void AddText(TiXmlNode& parent, const char* name, const std::string& text)
{
  TiXmlElement element(name);
  const TiXmlText value(text);
  element.InsertEndChild(value);
  parent.InsertEndChild(element);
}

// Tests the exact kind and converts nothing: the string "true" does not pass for a boolean.
bool IsKind(const CVariant& value, CVariant::VariantType kind)
{
  return value.type() == kind;
}

} // namespace

CSmartPlaylist::CSmartPlaylist()
{
  Reset();
}

// Leaves m_name and the parsed document as they are. The default type is "songs", which a source
// without a type then keeps.
void CSmartPlaylist::Reset()
{
  m_combination.m_combinations.clear();
  m_combination.m_rules.clear();
  m_combination.m_type = CDatabaseQueryRuleCombination::COMBINE_AND;
  m_limit = 0;
  m_orderMethod = SortByNone;
  m_orderDirection = SortOrderNone;
  m_orderAttributes = SortAttributeNone;
  m_type = "songs";
  m_group.clear();
  m_groupMixed = false;
}

std::unique_ptr<CDatabaseQueryRule> CSmartPlaylist::CreateRule() const
{
  return std::make_unique<CSmartPlaylistRule>();
}

std::unique_ptr<CDatabaseQueryRuleCombination> CSmartPlaylist::CreateCombination() const
{
  return std::make_unique<CSmartPlaylistRuleCombination>();
}

// Returns root only when it is a smartplaylist element, and sets the type and name on the way.
// When it returns null, neither has been touched.
const TiXmlNode* CSmartPlaylist::ReadName(const TiXmlNode* root)
{
  if (root == nullptr || root->ToElement() == nullptr)
    return nullptr;
  const TiXmlElement* element = root->ToElement();
  if (!TextUtils::EqualsNoCase(element->ValueStr(), "smartplaylist"))
  {
    CLog::Log(LOGERROR, "Error loading Smart playlist");
    return nullptr;
  }
  if (const char* type = element->Attribute("type"))
    m_type = type;
  RenameOldTypes(m_type);
  if (const char* name = ChildText(Child(root, "name")))
    m_name = name;
  return root;
}

bool CSmartPlaylist::Load(const std::string& path)
{
  return Load(CURL(path));
}

bool CSmartPlaylist::Load(const CURL& url)
{
  std::string bytes;
  std::string charset;
  if (XFILE::CFileAccess::ReadFile(url.Get(), bytes, charset) !=
      FileAccessServices::ReadResult::Read)
  {
    CLog::Log(LOGERROR, "Error loading Smart playlist %s (failed to read file)",
              url.GetRedacted().c_str());
    return false;
  }

  // From here on root points into m_document, so the document must stay as parsed until
  // LoadFromXml is done. A failed read has already returned without changing any member.
  m_document.Clear();
  m_document.Parse(bytes, charset);
  const TiXmlNode* root = ReadName(m_document.FirstChildElement());
  // Comes before the test of root, so even a document refused below leaves a title behind.
  if (m_name.empty())
  {
    m_name = CUtil::GetTitleFromPath(url.Get());
    // Four is the length of ".xsp": "Rock.xsp" becomes "Rock".
    if (TextUtils::EndsWithNoCase(m_name, ".xsp"))
      m_name.resize(m_name.size() - 4);
  }
  if (root == nullptr)
    return false;
  return LoadFromXml(root, "UTF-8");
}

bool CSmartPlaylist::LoadFromXml(const TiXmlNode* root, const std::string& encoding)
{
  if (root == nullptr)
    return false;

  // Any text other than "all" means that one matching rule is enough; Save writes "one" for that
  // case.
  if (const char* match = ChildText(Child(root, "match")))
    SetMatchAllRules(TextUtils::EqualsNoCase(match, "all"));

  for (const TiXmlElement* element = Child(root, "rule"); element != nullptr;
       element = element->NextSiblingElement("rule"))
  {
    // A rule that does not load is skipped, and the playlist still loads with the others.
    CSmartPlaylistRule rule;
    if (rule.Load(element, encoding))
      m_combination.AddRule(rule);
  }

  const TiXmlElement* group = Child(root, "group");
  if (const char* text = ChildText(group))
  {
    m_group = text;
    // Text was found in the group element, so group cannot be null here. The same holds for order
    // below.
    const char* mixed = group->Attribute("mixed");
    m_groupMixed = mixed != nullptr && TextUtils::EqualsNoCase(mixed, "true");
  }

  // strtol reads "25 songs" as 25, and text that does not start with a number as 0, which Save and
  // IsEmpty take as no limit.
  if (const char* limit = ChildText(Child(root, "limit")))
    m_limit = static_cast<int>(std::strtol(limit, nullptr, 10));

  const TiXmlElement* order = Child(root, "order");
  if (const char* method = ChildText(order))
  {
    // Any direction other than "ascending" sorts descending. The direction and the folder flag are
    // read only when the order element names a method.
    if (const char* direction = order->Attribute("direction"))
      m_orderDirection = TextUtils::EqualsNoCase(direction, "ascending") ? SortOrderAscending
                                                                         : SortOrderDescending;
    if (const char* ignoreFolders = order->Attribute("ignorefolders"))
      m_orderAttributes = TextUtils::EqualsNoCase(ignoreFolders, "true")
                              ? SortAttributeIgnoreFolders
                              : SortAttributeNone;
    m_orderMethod = CSmartPlaylistRule::TranslateOrder(method);
  }
  return true;
}

// Takes each field only when it has the expected kind and passes over the others, so only a value
// that is not an object is refused.
bool CSmartPlaylist::Load(const CVariant& obj)
{
  if (!IsKind(obj, CVariant::VariantTypeObject))
    return false;

  if (obj["type"].isString())
    m_type = obj["type"].asString();
  RenameOldTypes(m_type);
  if (obj["name"].isString())
    m_name = obj["name"].asString();
  if (obj.isMember("rules"))
    m_combination.Load(obj["rules"], this);

  const CVariant& group = obj["group"];
  if (IsKind(group, CVariant::VariantTypeObject) && group["type"].isString())
  {
    m_group = group["type"].asString();
    if (IsKind(group["mixed"], CVariant::VariantTypeBoolean))
      m_groupMixed = group["mixed"].asBoolean();
  }

  // A zero is passed over and keeps the earlier limit, whereas the XML route stores it.
  const CVariant& limit = obj["limit"];
  if ((IsKind(limit, CVariant::VariantTypeInteger) ||
       IsKind(limit, CVariant::VariantTypeUnsignedInteger)) &&
      limit.asUnsignedInteger() != 0)
    m_limit = static_cast<int>(limit.asUnsignedInteger());

  // Without a method string the whole order is ignored, its direction included.
  const CVariant& order = obj["order"];
  if (IsKind(order, CVariant::VariantTypeObject) && order["method"].isString())
  {
    if (order["direction"].isString())
      m_orderDirection = TextUtils::EqualsNoCase(order["direction"].asString(), "ascending")
                             ? SortOrderAscending
                             : SortOrderDescending;
    if (IsKind(order["ignorefolders"], CVariant::VariantTypeBoolean))
      m_orderAttributes = order["ignorefolders"].asBoolean() ? SortAttributeIgnoreFolders
                                                             : SortAttributeNone;
    m_orderMethod = CSmartPlaylistRule::TranslateOrder(order["method"].asString());
  }
  return true;
}

// Text that does not parse yields no object, and Load then refuses it.
bool CSmartPlaylist::LoadFromJson(const std::string& json)
{
  if (json.empty())
    return false;
  return Load(CJsonParser::Parse(json.data(), json.size()));
}

// Group, limit and order are written only when set. A reader starting from the defaults gets the
// same values back for those left out.
bool CSmartPlaylist::Save(const std::string& path) const
{
  CVRINTinyXML document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
  TiXmlElement root("smartplaylist");
  root.SetAttribute("type", m_type);
  AddText(root, "name", m_name);
  AddText(root, "match", GetMatchAllRules() ? "all" : "one");
  m_combination.Save(&root);
  if (!m_group.empty())
  {
    TiXmlElement group("group");
    group.InsertEndChild(TiXmlText(m_group));
    if (m_groupMixed)
      group.SetAttribute("mixed", "true");
    root.InsertEndChild(group);
  }
  if (m_limit != 0)
    AddText(root, "limit", TextUtils::Format("%i", m_limit));
  if (m_orderMethod != SortByNone)
  {
    TiXmlElement order("order");
    order.InsertEndChild(TiXmlText(CSmartPlaylistRule::TranslateOrder(m_orderMethod)));
    // SortOrderNone is written as "ascending" too, so a method saved without a direction reads
    // back as SortOrderAscending.
    order.SetAttribute("direction",
                       m_orderDirection == SortOrderDescending ? "descending" : "ascending");
    if ((m_orderAttributes & SortAttributeIgnoreFolders) != 0)
      order.SetAttribute("ignorefolders", "true");
    root.InsertEndChild(order);
  }
  // Has to come last: the document takes a clone, and anything added to root afterwards would not
  // be written.
  document.InsertEndChild(root);

  TiXmlPrinter printer;
  document.Accept(&printer);
  return PLAYLIST::WritePlaylistFile(path, printer.Str(), "Could not save smart playlist: [%s]");
}

// Replaces whatever obj held. Without full, only the type, rules and group are stored, which is
// what selects and groups the items; full adds the limit and the order. The name is not stored in
// either case.
bool CSmartPlaylist::Save(CVariant& obj, bool full) const
{
  if (obj.type() == CVariant::VariantTypeConstNull)
    return false;
  obj.clear();
  obj = CVariant(CVariant::VariantTypeObject);
  obj["type"] = m_type;

  CVariant rules(CVariant::VariantTypeObject);
  if (m_combination.Save(rules))
    obj["rules"] = std::move(rules);
  if (!m_group.empty())
  {
    obj["group"]["type"] = m_group;
    obj["group"]["mixed"] = m_groupMixed;
  }
  if (full)
  {
    if (m_limit != 0)
      obj["limit"] = static_cast<uint64_t>(m_limit);
    if (m_orderMethod != SortByNone)
    {
      obj["order"]["method"] = CSmartPlaylistRule::TranslateOrder(m_orderMethod);
      obj["order"]["direction"] = m_orderDirection == SortOrderDescending ? "descending"
                                                                          : "ascending";
      obj["order"]["ignorefolders"] = (m_orderAttributes & SortAttributeIgnoreFolders) != 0;
    }
  }
  return true;
}

// Parses its own output again before accepting it. On failure json is left empty.
bool CSmartPlaylist::SaveAsJson(std::string& json, bool full) const
{
  CVariant obj(CVariant::VariantTypeObject);
  if (!Save(obj, full))
    return false;
  json = CJsonWriter::Write(obj, true);
  // Texts that are not UTF-8 are written as they are, which no reader
  // takes back: a filter carried that way would silently select everything.
  if (json.empty() ||
      CJsonParser::Parse(json.data(), json.size()).type() != CVariant::VariantTypeObject)
  {
    CLog::Log(LOGERROR,
              "CSmartPlaylist::SaveAsJson: the playlist \"%s\" holds text that is not "
              "UTF-8",
              m_name.c_str());
    json.clear();
    return false;
  }
  return true;
}

// With a limit of 25 and no rules, IsEmpty(true) gives true and IsEmpty(false) gives false. The
// group is not looked at, so a playlist that only groups counts as empty.
bool CSmartPlaylist::IsEmpty(bool ignoreSortAndLimit) const
{
  const bool empty = m_combination.m_rules.empty() && m_combination.m_combinations.empty();
  if (ignoreSortAndLimit)
    return empty;
  return empty && m_limit == 0 && m_orderMethod == SortByNone && m_orderDirection == SortOrderNone;
}

std::string CSmartPlaylist::GetWhereClause(CDatabase& db,
                                           std::set<std::string>& referencedPlaylists) const
{
  return m_combination.GetWhereClause(db, m_type, referencedPlaylists);
}

void CSmartPlaylist::GetVirtualFolders(std::vector<std::string>& folders) const
{
  m_combination.GetVirtualFolders(m_type, folders);
}

std::string CSmartPlaylist::GetSaveLocation() const
{
  // Tested first because IsMusicType accepts "mixed" as well and would send it to "music". Any
  // type that is not a music type, even an unknown one, ends up under "video".
  if (m_type == "mixed")
    return "mixed";
  return IsMusicType(m_type) ? "music" : "video";
}

// "mixed" counts as both a music and a video type, so a true result here does not rule out
// IsVideoType.
bool CSmartPlaylist::IsMusicType(const std::string& type)
{
  return type == "artists" || type == "albums" || type == "songs" || type == "mixed";
}

bool CSmartPlaylist::IsVideoType(const std::string& type)
{
  return type == "movies" || type == "tvshows" || type == "episodes" || type == "musicvideos" ||
         type == "mixed";
}

// The order of the arguments does not matter. "songs" and "musicvideos" each go with "mixed" but
// not with each other, and "mixed" does not go with "albums" or "movies".
bool CSmartPlaylist::CheckTypeCompatibility(const std::string& typeA, const std::string& typeB)
{
  if (typeA == typeB)
    return true;
  const auto mixable = [](const std::string& type) {
    return type == "songs" || type == "musicvideos";
  };
  return (typeA == "mixed" && mixable(typeB)) || (typeB == "mixed" && mixable(typeA));
}

// Appends to names without clearing it first.
void CSmartPlaylist::GetAvailableFields(const std::string& type, std::vector<std::string>& names)
{
  for (const Field field : CSmartPlaylistRule::GetFields(type))
    names.push_back(CSmartPlaylistRule::FieldToName(field));
}

// ---- List modifier ----

bool CSmartPlaylistFileItemListModifier::CanModify(const CFileItemList& items) const
{
  // Looks only for a non-empty option. Whether it parses is settled in Modify, which can still
  // return false.
  return !GetUrlOption(items.GetPath(), "xsp").empty();
}

bool CSmartPlaylistFileItemListModifier::Modify(CFileItemList& items) const
{
  // An order set earlier wins. This also makes a second call on the same list do nothing, since
  // the first one leaves "sort.order" behind.
  if (items.HasProperty("sort.order"))
    return false;
  const std::string xsp = GetUrlOption(items.GetPath(), "xsp");
  CSmartPlaylist playlist;
  if (xsp.empty() || !playlist.LoadFromJson(xsp))
    return false;
  // The playlist is fresh, so an option without an order gives SortByNone and an ascending flag of
  // false, and the list still counts as modified.
  items.SetProperty("sort.order", static_cast<int>(playlist.GetOrder()));
  items.SetProperty("sort.ascending", playlist.GetOrderDirection() == SortOrderAscending);
  return true;
}

std::string CSmartPlaylistFileItemListModifier::GetUrlOption(const std::string& path,
                                                             const std::string& option)
{
  if (path.empty() || option.empty())
    return std::string();
  return CURL(path).GetOption(option);
}
