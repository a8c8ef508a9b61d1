#pragma once

class TiXmlNode;

// An object that keeps elements of its own under the root of the values
// document, beside the setting values.
class ISubSettings
{
public:
  virtual ~ISubSettings() = default;

  virtual bool Load(const TiXmlNode* /*settings*/) { return true; }
  virtual bool Save(TiXmlNode* /*settings*/) const { return true; }
  virtual void Clear() {}
};
