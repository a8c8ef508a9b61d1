#pragma once

#include "gui/engine/GUIDialog.h"

#include <string>

class CDateTime;

namespace EPG
{
struct EpgSearchFilter;
}

namespace PVR
{

// The form of a guide search: moves the filter's criteria into its controls
// and, on Search, back; it does not search. The filter belongs to the
// opener. GUI thread.
class CGUIDialogPVRGuideSearch : public CGUIDialog
{
public:
  CGUIDialogPVRGuideSearch();
  ~CGUIDialogPVRGuideSearch() override;

  bool OnMessage(CGUIMessage& message) override;
  void OnWindowLoaded() override;

  void SetFilter(EPG::EpgSearchFilter* filter) { m_filter = filter; }
  bool WasConfirmed() const { return m_confirmed; }
  bool WasCancelled() const { return m_cancelled; }

  // The date of a database date text and the hour and minute of "%d:%d";
  // a text that does not parse keeps that part of the target.
  static bool ParseDateTime(const std::string& date, const std::string& time, CDateTime& target);

protected:
  void OnInitWindow() override;

  void ShowFilter();
  void ReadFilter();
  void FillGenreSpin();
  void FillDurationSpins();
  void FillGroupSpin();
  void FillChannelSpin();
  std::string ReadEditText(int control);

private:
  int SelectedValue(int control);
  bool IsSelected(int control);
  void SetEdit(int control, const std::string& text, int type, int heading);

  bool m_confirmed = false;
  bool m_cancelled = false;
  EPG::EpgSearchFilter* m_filter = nullptr;
};

} // namespace PVR
