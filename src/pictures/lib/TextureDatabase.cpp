/*
 * Keeps the rows behind the texture cache and answers rule queries over them. A texture row maps
 * an unwrapped URL to a cached file, with its hash and last check time; a sizes row, joined by
 * texture id, holds dimensions and use count; a separate path table maps a path and an art type to
 * a texture. The check time drives recaching: an old one makes GetCachedTexture return the stored
 * hash, and an empty one means the source is not checked again. The class has no lock, so a shared
 * instance relies on its owner's.
 */
#include "pictures/lib/TextureDatabase.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureDetails.h"
#include "settings/AdvancedSettings.h"

#include <cstdlib>
#include <utility>

namespace
{
// One field a rule can test: the name used in rules, the kind of value, and the qualified column
// in the joined texture and sizes tables.
struct TextureField
{
  const char* name;
  int kind;
  const char* column;
};

// Indexed by field id.
constexpr TextureField Fields[] = {
    {"none", CDatabaseQueryRule::FIELD_KIND_TEXT, ""},
    {"textureid", CDatabaseQueryRule::FIELD_KIND_NUMBER, "texture.id"},
    {"url", CDatabaseQueryRule::FIELD_KIND_TEXT, "texture.url"},
    {"cachedurl", CDatabaseQueryRule::FIELD_KIND_TEXT, "texture.cachedurl"},
    {"lasthashcheck", CDatabaseQueryRule::FIELD_KIND_TEXT, "texture.lasthashcheck"},
    {"imagehash", CDatabaseQueryRule::FIELD_KIND_TEXT, "texture.imagehash"},
    {"width", CDatabaseQueryRule::FIELD_KIND_NUMBER, "sizes.width"},
    {"height", CDatabaseQueryRule::FIELD_KIND_NUMBER, "sizes.height"},
    {"usecount", CDatabaseQueryRule::FIELD_KIND_NUMBER, "sizes.usecount"},
    {"lastused", CDatabaseQueryRule::FIELD_KIND_TEXT, "sizes.lastusetime"},
};
// Ten entries, so ids run from 0 to 9. Id 0 is "none" and stands for no field.
constexpr int FieldCount = static_cast<int>(sizeof(Fields) / sizeof(Fields[0]));
// Must match the position of "url" in Fields; an entry inserted before it shifts this number.
constexpr int UrlField = 2;

bool IsField(int field)
{
  return field >= 0 && field < FieldCount;
}
} // namespace

void CTextureRule::GetAvailableFields(std::vector<std::string>& fieldList)
{
  // Starts at 1 so that "none" is not offered as a choice.
  for (int field = 1; field < FieldCount; ++field)
    fieldList.emplace_back(Fields[field].name);
}

std::string CTextureRule::ColumnFor(int field, const std::string& /*mediaType*/) const
{
  // Id 0 and ids out of range have no column, unlike the lookups below, which accept 0.
  return field >= 1 && field < FieldCount ? Fields[field].column : "";
}

int CTextureRule::KindOfField(int field) const
{
  return IsField(field) ? Fields[field].kind : FIELD_KIND_TEXT;
}

std::string CTextureRule::FieldName(int field) const
{
  return IsField(field) ? Fields[field].name : "none";
}

int CTextureRule::FieldId(const std::string& name) const
{
  for (int field = 0; field < FieldCount; ++field)
  {
    // Letter case is ignored, so "Width" gives 6. An unknown name ends in 0, the id of "none".
    if (TextUtils::EqualsNoCase(name, Fields[field].name))
      return field;
  }
  return 0;
}

std::string CTextureRule::FormatValue(const std::string& operatorFormat, const std::string& value,
                                      CDatabase& db, const std::string& mediaType) const
{
  const std::string parameter = m_field == UrlField ? CImageUrlUtils::UnwrapImageURL(value) : value;
  return CDatabaseQueryRule::FormatValue(operatorFormat, parameter, db, mediaType);
}

bool CTextureDatabase::Open()
{
  return CDatabase::Open(CDbConnectionSettings());
}

void CTextureDatabase::CreateTables()
{
  CLog::Log(LOGINFO, "create texture table");
  // Column order matters here and in sizes: GetTextures selects * and reads its columns by
  // position.
  m_dataset->Exec("CREATE TABLE texture (id integer primary key, url text, cachedurl text, "
                  "imagehash text, lasthashcheck text)");
  CLog::Log(LOGINFO, "create sizes table, index,  and trigger");
  // The lookups in this class join on size=1, the value AddCachedTexture writes, so a texture
  // without such a row is not found.
  m_dataset->Exec("CREATE TABLE sizes (idtexture integer, size integer, width integer, height "
                  "integer, usecount integer, lastusetime text)");
  CLog::Log(LOGINFO, "create path table");
  m_dataset->Exec(
      "CREATE TABLE path (id integer primary key, url text, type text, texture text)\n");
}

void CTextureDatabase::CreateAnalytics()
{
  CLog::Log(LOGINFO, "%s creating indices", "CTextureDatabase::CreateAnalytics");
  // The indices follow the queries: url for lookups, texture and size for the join, texture with
  // width and height for use counts, url and type for the path table.
  m_dataset->Exec("CREATE INDEX idxTexture ON texture(url)");
  m_dataset->Exec("CREATE INDEX idxSize ON sizes(idtexture, size)");
  m_dataset->Exec("CREATE INDEX idxSize2 ON sizes(idtexture, width, height)");
  m_dataset->Exec("CREATE INDEX idxPath ON path(url, type)");
  CLog::Log(LOGINFO, "%s creating triggers", "CTextureDatabase::CreateAnalytics");
  // The trigger removes the sizes rows along with their texture, which is why the deletes
  // elsewhere in this class name only the texture table.
  m_dataset->Exec("CREATE TRIGGER textureDelete AFTER delete ON texture FOR EACH ROW BEGIN delete "
                  "from sizes where sizes.idtexture=old.id; END");
}

void CTextureDatabase::UpdateTables(int version)
{
  // The steps run in ascending order and each expects the tables the one before it left, so a
  // database at version 8 goes through 9, 10, 11 and 12. Later steps may drop what earlier ones
  // changed.
  if (version < 7)
  {
    // thumb://<host> became image://<host>?size=thumb.
    const auto rewrite = [this](const char* select, const char* update) {
      std::vector<std::pair<int, std::string>> rows;
      // Runs as written and not through PrepareSQL, so the % in the text is a LIKE wildcard and
      // not a format mark.
      m_dataset->Query(select);
      while (!m_dataset->IsEof())
      {
        rows.emplace_back(m_dataset->FieldValueByIndex(0).GetAsInt(),
                          CURL(m_dataset->FieldValueByIndex(1).GetAsString()).GetHostName());
        m_dataset->Next();
      }
      m_dataset->Close();
      for (const auto& [id, host] : rows)
        m_insertDataset->Exec(PrepareSQL(update, host.c_str(), id));
    };
    rewrite("select id,texture from path where texture like 'thumb://%'",
            "update path set texture='image://%s?size=thumb' where id=%u");
    rewrite("select id, url from texture where url like 'thumb://%'",
            "update texture set url='image://%s?size=thumb', urlhash=0 where id=%u");
  }
  if (version < 8)
    m_dataset->Exec("delete from path");
  if (version < 9)
  {
    m_dataset->Exec("DROP TABLE IF EXISTS path");
    m_dataset->Exec("CREATE TABLE path (id integer primary key, urlhash integer, url text, type "
                    "text, texture text)\n");
  }
  if (version < 10)
  {
    m_dataset->Exec("DROP TABLE IF EXISTS path");
    m_dataset->Exec(
        "CREATE TABLE path (id integer primary key, url text, type text, texture text)\n");
    // The copy lists its columns and leaves out urlhash, so the table made again from it no longer
    // has that column.
    m_dataset->Exec("CREATE TEMPORARY TABLE texture_backup(id,url,cachedurl,usecount,lastusetime,"
                    "imagehash,lasthashcheck)");
    m_dataset->Exec("INSERT INTO texture_backup SELECT id,url,cachedurl,usecount,lastusetime,"
                    "imagehash,lasthashcheck FROM texture");
    m_dataset->Exec("DROP TABLE texture");
    m_dataset->Exec("CREATE TABLE texture (id integer primary key, url text, cachedurl text, "
                    "usecount integer, lastusetime text, imagehash text, lasthashcheck text)");
    // SELECT * fills by position, so the backup and the new table must list their seven columns in
    // the same order.
    m_dataset->Exec("INSERT INTO texture SELECT * FROM texture_backup");
    m_dataset->Exec("DROP TABLE texture_backup");
  }
  // Compares the last four characters: "0/0376e6e7.jpg" stays, while a row naming a ".dds" file
  // goes.
  if (version < 11)
    m_dataset->Exec("DELETE FROM texture WHERE SUBSTR(cachedUrl,-4,4) NOT IN ('.jpg', '.png')");
  if (version < 12)
  {
    // The rows are not carried over, so after this step each image is cached afresh. Use counts
    // and dimensions move to the sizes table.
    m_dataset->Exec("DROP TABLE IF EXISTS texture");
    m_dataset->Exec("CREATE TABLE texture (id integer primary key, url text, cachedurl text, "
                    "imagehash text, lasthashcheck text)");
    m_dataset->Exec("CREATE TABLE sizes (idtexture integer, size integer, width integer, height "
                    "integer, usecount integer, lastusetime text)");
  }
}

CDateTime CTextureDatabase::Now() const
{
  return m_clock ? m_clock() : CDateTime::GetCurrentDateTime();
}

std::string CTextureDatabase::CheckTime(bool updateable) const
{
  // An empty text does not read back as a valid date, so GetCachedTexture never finds such a row
  // due.
  return updateable ? Now().GetAsDBDateTime() : std::string();
}

bool CTextureDatabase::GetCachedTexture(const std::string& url, CTextureDetails& details)
{
  if (!HasConnection())
    return false;
  try
  {
    // The sizes join supplies the dimensions that IncrementUseCount later needs to find the same
    // row.
    m_dataset->Query(PrepareSQL("SELECT id, cachedurl, lasthashcheck, imagehash, width, height "
                                "FROM texture JOIN sizes ON (texture.id=sizes.idtexture AND "
                                "sizes.size=1) WHERE url='%s'",
                                url.c_str()));
    if (m_dataset->IsEof())
    {
      // The dataset is shared by the methods of this class, so each query is closed before
      // returning.
      m_dataset->Close();
      return false;
    }
    details.id = m_dataset->FieldValueByIndex(0).GetAsInt();
    details.file = m_dataset->FieldValueByIndex(1).GetAsString();
    CDateTime lastCheck;
    lastCheck.SetFromDBDateTime(m_dataset->FieldValueByIndex(2).GetAsString());
    CDateTimeSpan day;
    day.SetDateTimeSpan(1, 0, 0, 0);
    // Due only when more than a day has passed: a check at 10:00 on the 1st falls due just after
    // 10:00 on the 2nd. Otherwise details.hash keeps what the caller passed in, so callers should
    // start with fresh details.
    if (lastCheck.IsValid() && lastCheck + day < Now())
      details.hash = m_dataset->FieldValueByIndex(3).GetAsString();
    details.width = static_cast<unsigned int>(m_dataset->FieldValueByIndex(4).GetAsInt());
    details.height = static_cast<unsigned int>(m_dataset->FieldValueByIndex(5).GetAsInt());
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s, failed on url '%s'", "CTextureDatabase::GetCachedTexture",
              CURL::GetRedacted(url).c_str());
  }
  return false;
}

bool CTextureDatabase::AddCachedTexture(const std::string& url, const CTextureDetails& details)
{
  if (!HasConnection())
    return false;
  try
  {
    // Nothing in the table forbids two rows with one URL, so the old row is deleted first. The new
    // row gets its own id and a new sizes row.
    m_dataset->Exec(PrepareSQL("DELETE FROM texture WHERE url='%s'", url.c_str()));
    const std::string date = CheckTime(details.updateable);
    m_dataset->Exec(PrepareSQL("INSERT INTO texture (id, url, cachedurl, imagehash, "
                               "lasthashcheck) VALUES(NULL, '%s', '%s', '%s', '%s')",
                               url.c_str(), details.file.c_str(), details.hash.c_str(),
                               date.c_str()));
    // Read before the next insert, which would change it.
    const auto id = static_cast<unsigned int>(m_dataset->GetInsertId());
    // The count starts at 1, so the caching itself is the first use.
    m_dataset->Exec(PrepareSQL("INSERT INTO sizes (idtexture, size, usecount, lastusetime, width, "
                               "height) VALUES(%u, 1, 1, CURRENT_TIMESTAMP, %u, %u)",
                               id, details.width, details.height));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on url '%s'", "CTextureDatabase::AddCachedTexture",
              CURL::GetRedacted(url).c_str());
  }
  return false;
}

bool CTextureDatabase::SetCachedTextureValid(const std::string& url, bool updateable)
{
  const std::string date = CheckTime(updateable);
  // File name and hash stay as they are; only the time of the check moves. For a source that is
  // not updateable the time is emptied.
  return ExecuteQuery(PrepareSQL("UPDATE texture SET lasthashcheck='%s' WHERE url='%s'",
                                 date.c_str(), url.c_str()));
}

bool CTextureDatabase::InvalidateCachedTexture(const std::string& url)
{
  // Two days lie beyond the one-day limit in GetCachedTexture, so the next lookup finds the row
  // due. This holds even for a row whose check time was empty.
  CDateTimeSpan twoDays;
  twoDays.SetDateTimeSpan(2, 0, 0, 0);
  const std::string date = (Now() - twoDays).GetAsDBDateTime();
  return ExecuteQuery(PrepareSQL("UPDATE texture SET lasthashcheck='%s' WHERE url='%s'",
                                 date.c_str(), url.c_str()));
}

bool CTextureDatabase::IncrementUseCount(const CTextureDetails& details)
{
  // Id, width and height must all match the sizes row, so details has to come from a lookup or
  // from a finished caching.
  return ExecuteQuery(PrepareSQL("UPDATE sizes SET usecount=usecount+1, "
                                 "lastusetime=CURRENT_TIMESTAMP WHERE idtexture=%u AND width=%u "
                                 "AND height=%u",
                                 static_cast<unsigned int>(details.id), details.width,
                                 details.height));
}

bool CTextureDatabase::ClearCachedTexture(const std::string& url, std::string& cachedFile)
{
  const std::string id = GetSingleValue(
      PrepareSQL("select id from texture where url='%s'", url.c_str()));
  // An empty value means that no row has this URL; cachedFile is then left alone.
  if (id.empty())
    return false;
  return ClearCachedTexture(static_cast<int>(std::strtol(id.c_str(), nullptr, 10)), cachedFile);
}

bool CTextureDatabase::ClearCachedTexture(int textureID, std::string& cachedFile)
{
  if (!HasConnection())
    return false;
  const auto id = static_cast<unsigned int>(textureID);
  try
  {
    m_dataset->Query(PrepareSQL("select cachedurl from texture where id=%u", id));
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      return false;
    }
    // Read before the delete, since the name goes with the row. Only the row is removed here; the
    // caller deletes the file.
    cachedFile = m_dataset->FieldValueByIndex(0).GetAsString();
    m_dataset->Close();
    m_dataset->Exec(PrepareSQL("delete from texture where id=%u", id));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s, failed on texture id %u", "CTextureDatabase::ClearCachedTexture", id);
  }
  return false;
}

std::string CTextureDatabase::GetTextureForPath(const std::string& url, const std::string& type)
{
  if (url.empty() || !HasConnection())
    return "";
  try
  {
    // No row and a row with an empty texture look the same to the caller: both give an empty
    // string.
    m_dataset->Query(PrepareSQL("select texture from path where url='%s' and type='%s'",
                                url.c_str(), type.c_str()));
    std::string texture;
    if (!m_dataset->IsEof())
      texture = m_dataset->FieldValueByIndex(0).GetAsString();
    m_dataset->Close();
    return texture;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s, failed on url '%s'", "CTextureDatabase::GetTextureForPath",
              CURL::GetRedacted(url).c_str());
  }
  return "";
}

void CTextureDatabase::SetTextureForPath(const std::string& url, const std::string& type,
                                         const std::string& texture)
{
  if (url.empty() || !HasConnection())
    return;
  try
  {
    // The index on url and type is not a unique one, so looking first and then inserting or
    // updating is what keeps one row for each pair.
    m_dataset->Query(
        PrepareSQL("select id from path where url='%s' and type='%s'", url.c_str(), type.c_str()));
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      m_dataset->Exec(
          PrepareSQL("insert into path (id, url, type, texture) values(NULL, '%s', '%s', '%s')",
                     url.c_str(), type.c_str(), texture.c_str()));
      return;
    }
    // The id is read before the close, as the fields belong to the open result.
    const auto id = static_cast<unsigned int>(m_dataset->FieldValueByIndex(0).GetAsInt());
    m_dataset->Close();
    m_dataset->Exec(PrepareSQL("update path set texture='%s' where id=%u", texture.c_str(), id));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on url '%s'", "CTextureDatabase::SetTextureForPath",
              CURL::GetRedacted(url).c_str());
  }
}

void CTextureDatabase::ClearTextureForPath(const std::string& url, const std::string& type)
{
  if (!HasConnection())
    return;
  try
  {
    m_dataset->Exec(
        PrepareSQL("DELETE FROM path WHERE url='%s' and type='%s'", url.c_str(), type.c_str()));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on url '%s'", "CTextureDatabase::ClearTextureForPath",
              CURL::GetRedacted(url).c_str());
  }
}

bool CTextureDatabase::GetTextures(CVariant& items, const Filter& filter)
{
  if (!HasConnection())
    return false;
  try
  {
    std::string where;
    // Only the conditions are built here; the SELECT they are appended to follows below.
    if (!BuildSQL("", filter, where))
      return false;
    const std::string fields = filter.fields.empty() ? "*" : filter.fields;
    // The conditions are added after PrepareSQL has run, so a % in them, as in a LIKE pattern, is
    // not taken for a format mark.
    const std::string sql =
        PrepareSQL("SELECT %s FROM texture JOIN sizes ON (texture.id=sizes.idtexture AND "
                   "sizes.size=1)",
                   fields.c_str()) +
        where;
    if (!m_dataset->Query(sql))
      return false;
    while (!m_dataset->IsEof())
    {
      const auto text = [this](int column) {
        return m_dataset->FieldValueByIndex(column).GetAsString();
      };
      const auto number = [this](int column) {
        return static_cast<int64_t>(m_dataset->FieldValueByIndex(column).GetAsInt());
      };
      CVariant texture(CVariant::VariantTypeObject);
      // Positions follow the joined tables: 0 to 4 come from texture, 5 to 10 from sizes. Number 5
      // is skipped, as idtexture repeats the id. A caller giving its own field list has to keep
      // this order.
      texture["textureid"] = number(0);
      texture["url"] = text(1);
      texture["cachedurl"] = text(2);
      texture["imagehash"] = text(3);
      texture["lasthashcheck"] = text(4);
      CVariant size(CVariant::VariantTypeObject);
      size["size"] = number(6);
      size["width"] = number(7);
      size["height"] = number(8);
      size["usecount"] = number(9);
      size["lastused"] = text(10);
      // An array of one entry, because the join lets only the size=1 row through.
      CVariant sizes(CVariant::VariantTypeArray);
      sizes.push_back(std::move(size));
      texture["sizes"] = std::move(sizes);
      items.push_back(std::move(texture));
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s, failed", "CTextureDatabase::GetTextures");
  }
  return false;
}

std::unique_ptr<CDatabaseQueryRule> CTextureDatabase::CreateRule() const
{
  // Gives the query code rules that know the texture fields; the groups of rules below need
  // nothing of their own and use the base class.
  return std::make_unique<CTextureRule>();
}

std::unique_ptr<CDatabaseQueryRuleCombination> CTextureDatabase::CreateCombination() const
{
  return std::make_unique<CDatabaseQueryRuleCombination>();
}
