#pragma once

class CVariant;

// A record that can describe itself as a variant tree, normally an object of
// named members.
class ISerializable
{
public:
  virtual void Serialize(CVariant& value) const = 0;
  virtual ~ISerializable() = default;
};
