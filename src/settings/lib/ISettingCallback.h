#pragma once

class CSetting;
class TiXmlNode;

// How a component reacts to settings. A callback may read and change other
// settings; it runs without any lock of the setting it is told about.
class ISettingCallback
{
public:
  virtual ~ISettingCallback() = default;

  // A proposed value is in place; false refuses it. After a refusal the old
  // value is back and this is called once more (that answer is ignored).
  virtual bool OnSettingChanging(const CSetting* /*setting*/) { return true; }
  virtual void OnSettingChanged(const CSetting* /*setting*/) {}
  virtual void OnSettingAction(const CSetting* /*setting*/) {}
  // A stored value is being migrated; true when the callback changed it.
  // oldSettingId and oldSettingNode are null for a change update.
  virtual bool OnSettingUpdate(CSetting*& /*setting*/, const char* /*oldSettingId*/,
                               const TiXmlNode* /*oldSettingNode*/)
  {
    return false;
  }
  // "enabled", "visible" or "options".
  virtual void OnSettingPropertyChanged(const CSetting* /*setting*/, const char* /*propertyName*/)
  {}
};
