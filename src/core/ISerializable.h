#pragma once

#include <set>
#include <string>

class CVariant;

// A record that can describe itself as a variant tree, normally an object of
// named members.
class ISerializable
{
public:
  virtual void Serialize(CVariant& value) const = 0;
  // Only the named members, for callers that want a few of many; a record
  // without a table of its members writes them all.
  virtual void SerializeFields(const std::set<std::string>& /*fields*/, CVariant& value) const
  {
    Serialize(value);
  }
  virtual ~ISerializable() = default;
};
