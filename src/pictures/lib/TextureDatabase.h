#pragma once

#include "core/DateTime.h"
#include "database/Database.h"
#include "database/DatabaseQueryRule.h"
#include "database/DatabaseQueryRuleCombination.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTextureDetails;
class CVariant;

// A filter rule over the texture and sizes tables (JSON-RPC's texture lists).
class CTextureRule : public CDatabaseQueryRule
{
public:
  static void GetAvailableFields(std::vector<std::string>& fieldList);

  std::string ColumnFor(int field, const std::string& mediaType) const override;
  int KindOfField(int field) const override;
  std::string FieldName(int field) const override;
  int FieldId(const std::string& name) const override;

protected:
  // A "url" value may name the texture by its wrapped image URL.
  std::string FormatValue(const std::string& operatorFormat, const std::string& value,
                          CDatabase& db, const std::string& mediaType) const override;
};

// The "Textures" database: where each cached image lies, its size and uses
// and when its source was last checked; and the art URL of an item path per
// art type. Always the local SQLite file, whatever server the libraries use.
// One thread at a time per object.
class CTextureDatabase : public CDatabase, public IDatabaseQueryRuleFactory
{
public:
  using Clock = std::function<CDateTime()>;

  CTextureDatabase() = default;
  ~CTextureDatabase() override = default;

  bool Open() override;

  bool GetCachedTexture(const std::string& url, CTextureDetails& details);
  bool AddCachedTexture(const std::string& url, const CTextureDetails& details);
  bool SetCachedTextureValid(const std::string& url, bool updateable);
  bool InvalidateCachedTexture(const std::string& url);
  bool IncrementUseCount(const CTextureDetails& details);
  bool ClearCachedTexture(const std::string& url, std::string& cachedFile);
  bool ClearCachedTexture(int textureID, std::string& cachedFile);

  std::string GetTextureForPath(const std::string& url, const std::string& type);
  void SetTextureForPath(const std::string& url, const std::string& type,
                         const std::string& texture);
  void ClearTextureForPath(const std::string& url, const std::string& type);

  bool GetTextures(CVariant& items, const Filter& filter);

  std::unique_ptr<CDatabaseQueryRule> CreateRule() const override;
  std::unique_ptr<CDatabaseQueryRuleCombination> CreateCombination() const override;

  int GetMinSchemaVersion() const override { return 0; }
  int GetSchemaVersion() const override { return 13; }
  const char* GetBaseDBName() const override { return "Textures"; }

  // The local time that hash checks are measured against; tests pin it.
  void SetClock(Clock clock) { m_clock = std::move(clock); }

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int version) override;

private:
  CDateTime Now() const;
  std::string CheckTime(bool updateable) const;
  bool HasConnection() const { return m_connection != nullptr && m_dataset != nullptr; }

  Clock m_clock;
};
