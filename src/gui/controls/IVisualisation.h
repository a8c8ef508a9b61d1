#pragma once

#include "gui/controls/IRenderingCallback.h"

#include <string>
#include <vector>

// A running visualisation add-on as its control drives it: it draws through
// the rendering callback and hears of actions and new tracks. GUI thread.
class IVisualisation : public IRenderingCallback
{
public:
  // The add-on's action codes.
  static constexpr int ActionNextPreset = 1;
  static constexpr int ActionLoadPreset = 3;
  static constexpr int ActionPrevPreset = 2;
  static constexpr int ActionRandomPreset = 4;
  static constexpr int ActionLockPreset = 5;
  static constexpr int ActionRateUp = 6;
  static constexpr int ActionRateDown = 7;

  // True when the add-on took the action.
  virtual bool OnAction(int code) = 0;
  // The playing track changed.
  virtual bool UpdateTrack() = 0;
  // For the preset list: the add-on's name, its preset names (none without
  // presets), the current index, and loading one by index.
  virtual std::string GetName() const { return ""; }
  virtual std::vector<std::string> GetPresetList() const { return {}; }
  virtual int GetActivePreset() { return 0; }
  virtual bool LoadPreset(int) { return false; }
};
