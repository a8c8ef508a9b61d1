#pragma once

#include "core/DateTime.h"
#include "scripting/lib/AddonClass.h"

#include <optional>
#include <string>
#include <vector>

namespace VRINAddon
{
class CLanguageHook;

namespace vringui
{

// What a browse hands back: one path, or several.
using BrowseResult = Alternative<std::string, std::vector<std::string>>;

// The program's common dialogs put in front of a script. Each operation
// lets the script's interpreter go before it takes the GUI lock, fills the
// dialog under that lock, and waits for the GUI thread to show and close
// it; two scripts asking for the same dialog get it one after the other.
class Dialog : public AddonClass
{
public:
  Dialog();

  bool yesno(const std::string& heading, const std::string& line1, const std::string& line2 = "",
             const std::string& line3 = "", const std::string& nolabel = "",
             const std::string& yeslabel = "", int autoclose = 0);
  int select(const std::string& heading, const std::vector<std::string>& list, int autoclose = 0);
  // None when cancelled.
  std::optional<std::vector<int>> multiselect(const std::string& heading,
                                              const std::vector<std::string>& options,
                                              int autoclose = 0);
  bool ok(const std::string& heading, const std::string& line1, const std::string& line2 = "",
          const std::string& line3 = "");
  void textviewer(const std::string& heading, const std::string& text);
  BrowseResult browse(int type, const std::string& heading, const std::string& shares,
                      const std::string& mask = "", bool useThumbs = false,
                      bool treatAsFolder = false, const std::string& defaultt = "",
                      bool enableMultiple = false);
  std::string browseSingle(int type, const std::string& heading, const std::string& shares,
                           const std::string& mask = "", bool useThumbs = false,
                           bool treatAsFolder = false, const std::string& defaultt = "");
  std::vector<std::string> browseMultiple(int type, const std::string& heading,
                                          const std::string& shares, const std::string& mask = "",
                                          bool useThumbs = false, bool treatAsFolder = false,
                                          const std::string& defaultt = "");
  std::string numeric(int type, const std::string& heading, const std::string& defaultt = "");
  // Queues a toast and returns at once.
  void notification(const std::string& heading, const std::string& message,
                    const std::string& icon = "", int time = 0, bool sound = true);
  std::string input(const std::string& heading, const std::string& defaultt = "", int type = 0,
                    int option = 0, int autoclose = 0);

private:
  CLanguageHook* m_hook;
};

// A default a script gives as DD/MM/YYYY or HH:MM, read into the record only
// when it names a real date or time; false leaves the record as it was.
bool ReadDefaultDate(const std::string& text, SystemTime& date);
bool ReadDefaultTime(const std::string& text, SystemTime& time);

} // namespace vringui
} // namespace VRINAddon
