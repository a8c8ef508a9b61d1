#pragma once

#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDbUrl;
class CSmartPlaylist;
class CSmartPlaylistRule;

// Narrows a library view (window 10152): one setting per filter field of
// the listed media type, each choice one rule of the media window's filter,
// which is edited in place; every change tells the media window to filter
// again.
class CGUIDialogMediaFilter : public CGUIDialogSettingsManualBase
{
public:
  struct Row
  {
    const char* mediaType;
    int field;
    int label;
    int settingType;
    const char* control;
    const char* format;
    int op;
  };
  struct Entry
  {
    Row row;
    CSetting* setting = nullptr;
    CSmartPlaylistRule* rule = nullptr;
  };

  CGUIDialogMediaFilter();
  ~CGUIDialogMediaFilter() override;

  bool OnMessage(CGUIMessage& message) override;
  void OnSettingChanged(const CSetting* setting) override;

  static void ShowAndEditFilter(const std::string& path, CSmartPlaylist& filter);

  // The filter edited in place (not owned), then the listing it narrows;
  // false, with a warning, for a path outside the video and music
  // libraries' media listings.
  void SetFilter(CSmartPlaylist& filter) { m_filter = &filter; }
  bool SetPath(const std::string& path);

  // Minimum, step and maximum of an integer range row; false when its
  // bounds could not be read.
  bool GetIntegerRange(const Entry& entry, int& minimum, int& step, int& maximum) const;
  // The values a list row offers (or, with countOnly, their count); -1 when
  // the library cannot be read.
  int GetFieldValues(const Entry& entry, std::vector<std::string>& values, bool countOnly) const;

  // A range bound as stored in a rule, by the row's format: "date" a
  // database date, "time" "mm:ss", else the integer; and back into the
  // slider's seconds or integer.
  static std::string WriteBound(int value, const std::string& format);
  static int ReadBound(const std::string& value, const std::string& format);

protected:
  void OnWindowLoaded() override;
  void OnInitWindow() override;
  bool CanResetSettings() const override { return false; }
  void Save() override {}
  unsigned int GetChangeDelayMs() const override { return 500; }
  void PrepareView() override;
  void InitializeSettings() override;

private:
  CSmartPlaylistRule* AddFilterRule(int field, int op);
  void RemoveFilterRule(int field);
  void NotifyFilterChanged() const;
  // The row's value that makes no rule: empty, -1, no values, the limits.
  static void ShowNeutral(Entry& entry);
  void UpdateListControls();
  bool QueryMinMax(const std::string& table, const std::string& column, int& minimum, int& maximum,
                   const std::string& where) const;
  bool IsVideo() const;
  static void FillFieldValueOptions(const CSetting* setting, StringSettingOptions& list,
                                    std::string& current, void* data);

  std::unique_ptr<CDbUrl> m_dbUrl;
  // The listing path without its "filter" option.
  std::string m_urlText;
  std::string m_mediaType;
  CSmartPlaylist* m_filter = nullptr;
  std::map<std::string, Entry> m_entries;
  // By field: the listing and condition of its last full value listing,
  // and how many values it gave; taken by the next count of the field.
  mutable std::map<int, std::pair<std::string, int>> m_listed;
};
