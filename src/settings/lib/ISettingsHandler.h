#pragma once

// Takes part in the life cycle of the stored values of a settings tree.
class ISettingsHandler
{
public:
  virtual ~ISettingsHandler() = default;

  // False aborts the load before anything is read.
  virtual bool OnSettingsLoading() { return true; }
  virtual void OnSettingsLoaded() {}
  // False aborts the save before anything is written.
  virtual bool OnSettingsSaving() const { return true; }
  virtual void OnSettingsSaved() const {}
  virtual void OnSettingsUnloaded() {}
  virtual void OnSettingsCleared() {}
};
