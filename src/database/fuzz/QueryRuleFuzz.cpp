// Query rules as smart playlists, remote filters and library URLs bring
// them: the input is read as a "rule" element tree and as a JSON object, each
// loaded as a rule and as a combination and saved again. Nothing may crash,
// hang or read outside its buffers.

#include "core/JsonParser.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "database/DatabaseQueryRule.h"
#include "database/DatabaseQueryRuleCombination.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

// A small vocabulary with a field of every kind.
class CFuzzRule : public CDatabaseQueryRule
{
public:
  std::string ColumnFor(int field, const std::string&) const override { return FieldName(field); }
  int KindOfField(int field) const override { return field >= 0 && field <= 6 ? field : 0; }
  std::string FieldName(int field) const override
  {
    static const char* names[] = {"title",   "rating", "added", "playlist",
                                  "runtime", "flag",   "genre"};
    return field >= 0 && field <= 6 ? names[field] : "";
  }
  int FieldId(const std::string& name) const override
  {
    for (int field = 0; field <= 6; ++field)
    {
      if (FieldName(field) == name)
        return field;
    }
    return 0;
  }
};

class CFuzzFactory : public IDatabaseQueryRuleFactory
{
public:
  std::unique_ptr<CDatabaseQueryRule> CreateRule() const override
  {
    return std::make_unique<CFuzzRule>();
  }
  std::unique_ptr<CDatabaseQueryRuleCombination> CreateCombination() const override
  {
    return std::make_unique<CDatabaseQueryRuleCombination>();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  const CFuzzFactory factory;

  CVRINTinyXML document;
  if (document.Parse(input) && document.RootElement() != nullptr)
  {
    CFuzzRule rule;
    if (rule.Load(document.RootElement(), "UTF-8"))
    {
      TiXmlElement saved("rules");
      rule.Save(&saved);
      rule.ValuesText();
    }
    CDatabaseQueryRuleCombination combination;
    combination.Load(document.RootElement());
  }

  const CVariant object = CJsonParser::Parse(input.data(), input.size());
  CFuzzRule rule;
  if (rule.Load(object))
  {
    CVariant saved;
    rule.Save(saved);
  }
  CDatabaseQueryRuleCombination combination;
  if (combination.Load(object, &factory))
  {
    CVariant saved;
    combination.Save(saved);
    combination.TypeName();
  }
  return 0;
}
