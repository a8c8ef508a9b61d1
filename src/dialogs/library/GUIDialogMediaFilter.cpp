/*
 * Edits a smart playlist's rules through a settings dialog whose rows depend on the media type of
 * a library path. ShowAndEditFilter hands over the filter, then the path, then opens the dialog;
 * InitializeSettings turns the matching entries of Rows into settings seeded from the filter's
 * rules. A change goes through OnSettingChanged straight into the filter, and a queued
 * GuiMsgRefreshList then tells the listing and recounts the list rows. The entries hold raw
 * pointers to settings and rules, so resetting the filter or closing the window has to drop them
 * as well.
 */
#include "dialogs/library/GUIDialogMediaFilter.h"

#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/LocalizedFormat.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/library/LibraryDialogsServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/DatabaseUtils.h"
#include "items/DbUrl.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlayListRule.h"
#include "settings/SettingUtils.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"
#include "settings/windows/GUIControlSettings.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{

using Row = CGUIDialogMediaFilter::Row;
using R = CDatabaseQueryRule;

constexpr int ControlHeading = 2;
constexpr int ControlReset = 27;
constexpr int ControlCancel = 29;

// Compared with a row's setting type in the "range" branch of InitializeSettings alone; for the
// other controls the control text by itself picks the kind of setting.
constexpr int TypeInteger = 2;
constexpr int TypeNumber = 3;

// clang-format off
constexpr std::array<Row, 49> Rows{{
    {"movies", FieldTitle, 556, 4, "edit", "string", R::OPERATOR_CONTAINS},
    {"movies", FieldRating, 563, 3, "range", "number", R::OPERATOR_BETWEEN},
    {"movies", FieldInProgress, 575, 2, "toggle", "", R::OPERATOR_FALSE},
    {"movies", FieldYear, 562, 2, "range", "integer", R::OPERATOR_BETWEEN},
    {"movies", FieldTag, 20459, 6, "list", "string", R::OPERATOR_EQUALS},
    {"movies", FieldGenre, 515, 6, "list", "string", R::OPERATOR_EQUALS},
    {"movies", FieldActor, 20337, 6, "list", "string", R::OPERATOR_EQUALS},
    {"movies", FieldDirector, 20339, 6, "list", "string", R::OPERATOR_EQUALS},
    {"movies", FieldStudio, 572, 6, "list", "string", R::OPERATOR_EQUALS},
    {"tvshows", FieldTitle, 556, 4, "edit", "string", R::OPERATOR_CONTAINS},
    {"tvshows", FieldRating, 563, 3, "range", "integer", R::OPERATOR_BETWEEN},
    {"tvshows", FieldInProgress, 575, 2, "toggle", "", R::OPERATOR_FALSE},
    {"tvshows", FieldYear, 562, 2, "range", "integer", R::OPERATOR_BETWEEN},
    {"tvshows", FieldTag, 20459, 6, "list", "string", R::OPERATOR_EQUALS},
    {"tvshows", FieldGenre, 515, 6, "list", "string", R::OPERATOR_EQUALS},
    {"tvshows", FieldActor, 20337, 6, "list", "string", R::OPERATOR_EQUALS},
    {"tvshows", FieldDirector, 20339, 6, "list", "string", R::OPERATOR_EQUALS},
    {"tvshows", FieldStudio, 572, 6, "list", "string", R::OPERATOR_EQUALS},
    {"episodes", FieldTitle, 556, 4, "edit", "string", R::OPERATOR_CONTAINS},
    {"episodes", FieldRating, 563, 3, "range", "number", R::OPERATOR_BETWEEN},
    {"episodes", FieldAirDate, 20416, 2, "range", "date", R::OPERATOR_BETWEEN},
    {"episodes", FieldInProgress, 575, 2, "toggle", "", R::OPERATOR_FALSE},
    {"episodes", FieldActor, 20337, 6, "list", "string", R::OPERATOR_EQUALS},
    {"episodes", FieldDirector, 20339, 6, "list", "string", R::OPERATOR_EQUALS},
    {"musicvideos", FieldTitle, 556, 4, "edit", "string", R::OPERATOR_CONTAINS},
    {"musicvideos", FieldArtist, 557, 6, "list", "string", R::OPERATOR_EQUALS},
    {"musicvideos", FieldAlbum, 558, 6, "list", "string", R::OPERATOR_EQUALS},
    {"musicvideos", FieldYear, 562, 2, "range", "integer", R::OPERATOR_BETWEEN},
    {"musicvideos", FieldTag, 20459, 6, "list", "string", R::OPERATOR_EQUALS},
    {"musicvideos", FieldGenre, 515, 6, "list", "string", R::OPERATOR_EQUALS},
    {"musicvideos", FieldDirector, 20339, 6, "list", "string", R::OPERATOR_EQUALS},
    {"musicvideos", FieldStudio, 572, 6, "list", "string", R::OPERATOR_EQUALS},
    {"artists", FieldArtist, 557, 4, "edit", "string", R::OPERATOR_CONTAINS},
    {"artists", FieldGenre, 515, 6, "list", "string", R::OPERATOR_EQUALS},
    {"albums", FieldAlbum, 556, 4, "edit", "string", R::OPERATOR_CONTAINS},
    {"albums", FieldArtist, 557, 6, "list", "string", R::OPERATOR_EQUALS},
    {"albums", FieldRating, 563, 2, "range", "integer", R::OPERATOR_BETWEEN},
    {"albums", FieldAlbumType, 564, 6, "list", "string", R::OPERATOR_EQUALS},
    {"albums", FieldYear, 562, 2, "range", "integer", R::OPERATOR_BETWEEN},
    {"albums", FieldGenre, 515, 6, "list", "string", R::OPERATOR_EQUALS},
    {"albums", FieldMusicLabel, 21899, 6, "list", "string", R::OPERATOR_EQUALS},
    {"songs", FieldTitle, 556, 4, "edit", "string", R::OPERATOR_CONTAINS},
    {"songs", FieldAlbum, 558, 6, "list", "string", R::OPERATOR_EQUALS},
    {"songs", FieldArtist, 557, 6, "list", "string", R::OPERATOR_EQUALS},
    {"songs", FieldTime, 180, 2, "range", "time", R::OPERATOR_BETWEEN},
    {"songs", FieldRating, 563, 2, "range", "integer", R::OPERATOR_BETWEEN},
    {"songs", FieldYear, 562, 2, "range", "integer", R::OPERATOR_BETWEEN},
    {"songs", FieldGenre, 515, 6, "list", "string", R::OPERATOR_EQUALS},
    {"songs", FieldPlaycount, 567, 2, "range", "integer", R::OPERATOR_BETWEEN},
}};
// clang-format on

bool IsVideoType(const std::string& type)
{
  return type == "movies" || type == "tvshows" || type == "episodes" || type == "musicvideos";
}

bool IsMusicType(const std::string& type)
{
  return type == "artists" || type == "albums" || type == "songs";
}

int MediaTypeLabel(const std::string& type)
{
  if (type == "movies")
    return 20342;
  if (type == "tvshows")
    return 20343;
  if (type == "episodes")
    return 20360;
  if (type == "musicvideos")
    return 20389;
  if (type == "artists")
    return 133;
  if (type == "albums")
    return 132;
  // Reached for "songs": SetPath lets no type through but the seven that IsVideoType and
  // IsMusicType name, and the other six are handled above.
  return 134;
}

// The integer of a text whose base follows its prefix ("0x" hexadecimal,
// "0" octal); 0 for an empty or non-numeric text.
int ParseInteger(const std::string& text)
{
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
}

} // namespace

// Turns a rule's text into the number a range slider works with: "1970-01-08" as "date" gives
// 604800 seconds, "3:25" as "time" gives 3 * 60 + 25 = 205. Text that does not fit its format
// falls through to the plain integer conversion at the end.
int CGUIDialogMediaFilter::ReadBound(const std::string& value, const std::string& format)
{
  if (format == "date")
  {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (std::sscanf(value.c_str(), "%d-%u-%u", &year, &month, &day) == 3)
    {
      const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                             std::chrono::day{day}};
      // A day the calendar does not have, such as 2023-02-30, parses into three numbers but is not
      // ok(), so it takes the plain conversion too.
      if (date.ok())
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::sys_days{date}.time_since_epoch())
                                    .count());
    }
  }
  if (format == "time")
  {
    unsigned minutes = 0;
    unsigned seconds = 0;
    if (std::sscanf(value.c_str(), "%u:%u", &minutes, &seconds) == 2)
      return static_cast<int>(minutes * 60 + seconds);
  }
  return static_cast<int>(CVariant(value).asInteger());
}

// The counterpart of ReadBound: what it returns is stored in the rule and read back when the
// dialog builds its rows again. A format without a branch here, such as "integer", gives plain
// decimal text, so 2004 becomes "2004".
std::string CGUIDialogMediaFilter::WriteBound(int value, const std::string& format)
{
  if (format == "date")
    return CDateTime(static_cast<time_t>(value)).GetAsDBDate();
  if (format == "time")
    return CDateTime(static_cast<time_t>(value)).GetAsLocalizedTime("mm:ss", true);
  return std::to_string(value);
}

namespace
{

// The URL classes are reached through service slots, so the result can be null; both callers test
// for that before using it.
std::unique_ptr<CDbUrl> NewDbUrl(bool video)
{
  const auto services = GetServices<LibraryDialogsServices>();
  return video ? services->createVideoDbUrl() : services->createMusicDbUrl();
}

} // namespace

CGUIDialogMediaFilter::CGUIDialogMediaFilter()
    : CGUIDialogSettingsManualBase(WindowDialogMediaFilter, "DialogMediaFilter.xml")
{}

CGUIDialogMediaFilter::~CGUIDialogMediaFilter()
{
  m_dbUrl.reset();
  m_entries.clear();
}

void CGUIDialogMediaFilter::ShowAndEditFilter(const std::string& path, CSmartPlaylist& filter)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogMediaFilter>(
      WindowDialogMediaFilter);
  if (dialog == nullptr)
    return;
  // The order matters: SetPath refuses to work without a filter and also writes the media type
  // into it, and InitializeSettings needs both the filter and the type to choose its rows. A path
  // that is refused keeps the dialog closed.
  dialog->Initialize();
  dialog->SetFilter(filter);
  if (!dialog->SetPath(path))
    return;
  dialog->Open();
}

bool CGUIDialogMediaFilter::IsVideo() const
{
  return IsVideoType(m_mediaType);
}

bool CGUIDialogMediaFilter::SetPath(const std::string& path)
{
  if (path.empty() || m_filter == nullptr)
  {
    CLog::Log(LOGWARNING, "CGUIDialogMediaFilter::SetPath(%s): invalid path or filter",
              path.c_str());
    return false;
  }
  // Counts remembered for the previous path must not answer for the new one. From here on a
  // failure leaves m_dbUrl null, which GetFieldValues and QueryMinMax take as "nothing to query".
  m_dbUrl.reset();
  m_listed.clear();
  const bool video = TextUtils::StartsWith(path, "videodb://");
  if (!video && !TextUtils::StartsWith(path, "musicdb://"))
  {
    CLog::Log(
        LOGWARNING,
        "CGUIDialogMediaFilter::SetPath(%s): invalid path (neither videodb:// nor musicdb://)",
        path.c_str());
    return false;
  }
  m_dbUrl = NewDbUrl(video);
  if (m_dbUrl == nullptr || !m_dbUrl->FromString(path) ||
      !(video ? IsVideoType(m_dbUrl->GetType()) : IsMusicType(m_dbUrl->GetType())))
  {
    CLog::Log(LOGWARNING, "CGUIDialogMediaFilter::SetPath(%s): invalid media type", path.c_str());
    m_dbUrl.reset();
    return false;
  }
  // The dialog edits the filter itself; the listing's own copy of it would
  // narrow the counts twice.
  if (m_dbUrl->HasOption("filter"))
    m_dbUrl->RemoveOption("filter");
  // Rebuilds the path from its part before the '?' and the options that are left, so the listings
  // and the bounds see the same URL without its filter. In a path with no '?', find returns npos
  // and substr keeps the whole text.
  m_urlText = path.substr(0, path.find('?')) + m_dbUrl->GetOptionsString(true);
  m_mediaType = m_dbUrl->GetType();
  m_filter->SetType(m_mediaType);
  return true;
}

// Gives a row the value that OnSettingChanged reads as "no rule": empty text, -1, an empty list,
// or a range from the element's minimum to its maximum. If setting it reports a change, that
// handler therefore takes its remove branch and adds nothing to the emptied filter.
void CGUIDialogMediaFilter::ShowNeutral(Entry& entry)
{
  const std::string control = entry.row.control;
  CSetting* setting = entry.setting;
  if (control == "edit")
    static_cast<CSettingString*>(setting)->SetValue("");
  else if (control == "toggle")
    static_cast<CSettingInt*>(setting)->SetValue(-1);
  else if (control == "list")
    CSettingUtils::SetList(static_cast<CSettingList*>(setting), {});
  else if (control == "range")
  {
    auto* list = static_cast<CSettingList*>(setting);
    if (list->GetElementType() == SettingTypeInteger)
    {
      const auto* element = static_cast<const CSettingInt*>(list->GetDefinition());
      CSettingUtils::SetList(list, {element->GetMinimum(), element->GetMaximum()});
    }
    else if (list->GetElementType() == SettingTypeNumber)
    {
      const auto* element = static_cast<const CSettingNumber*>(list->GetDefinition());
      CSettingUtils::SetList(list, {element->GetMinimum(), element->GetMaximum()});
    }
  }
}

bool CGUIDialogMediaFilter::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
      // The entries point at settings and rules they do not own, so they go when the window
      // closes; InitializeSettings builds them again at the next opening.
      m_dbUrl.reset();
      m_entries.clear();
      m_listed.clear();
      break;
    case GuiMsgClicked:
      if (message.GetSenderId() != ControlReset)
        break;
      if (m_filter != nullptr)
      {
        // The type is set again after the reset so that the emptied filter still names the media
        // type of the rows on screen.
        m_filter->Reset();
        m_filter->SetType(m_mediaType);
      }
      // The reset dropped the rules these pointers refer to. They are all cleared before the first
      // row changes, because OnSettingChanged takes a non-null pointer as a live rule and would
      // write through it.
      for (auto& [id, entry] : m_entries)
        entry.rule = nullptr;
      // A setting's default is the value it opened with; the emptied filter
      // shows every row at its neutral value instead.
      for (auto& [id, entry] : m_entries)
        ShowNeutral(entry);
      NotifyFilterChanged();
      return true;
    case GuiMsgRefreshList:
      // Queued by OnSettingChanged once the filter is up to date. The listing is told first, then
      // the list rows are recounted, because a choice in one row changes what the others can
      // offer.
      NotifyFilterChanged();
      UpdateListControls();
      break;
    default:
      break;
  }
  return CGUIDialogSettingsManualBase::OnMessage(message);
}

void CGUIDialogMediaFilter::OnWindowLoaded()
{
  CGUIDialogSettingsManualBase::OnWindowLoaded();
  // Changes are written into the filter as they are made, so there is no pending edit for a cancel
  // button to discard.
  SendMessage(GuiMsgHidden, ControlCancel);
}

void CGUIDialogMediaFilter::OnInitWindow()
{
  CGUIDialogSettingsManualBase::OnInitWindow();
  // The base class has to run first: the recount looks up the row controls and skips a row that
  // has none yet.
  UpdateListControls();
}

void CGUIDialogMediaFilter::PrepareView()
{
  CGUIDialogSettingsManualBase::PrepareView();
  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  // The heading is a format text with the media type's name filled in, so it has to be set after
  // SetPath has stored the type.
  heading.SetLabel(CLocalizedFormat::Format(1275, {GetLabelText(MediaTypeLabel(m_mediaType))}));
  OnMessage(heading);
}

void CGUIDialogMediaFilter::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();
  if (m_filter == nullptr)
    return;
  // emplace keeps an entry that already has the same id, so leftovers from an earlier build would
  // survive with their old setting and rule pointers.
  m_entries.clear();

  CSettingCategory* category = AddCategory("filter");
  CSettingGroup* group = category != nullptr ? AddGroup(category) : nullptr;
  if (group == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogMediaFilter: unable to setup filters");
    return;
  }

  auto& rules = m_filter->GetRuleCombination().m_rules;
  // Finds the first rule for a field, or null. RemoveFilterRule also works on the first match, so
  // both mean the same rule when a filter holds several for one field; the later ones are neither
  // shown nor edited.
  auto firstRule = [&rules](int field) -> CSmartPlaylistRule* {
    for (const auto& rule : rules)
      if (rule->m_field == field)
        return static_cast<CSmartPlaylistRule*>(rule.get());
    return nullptr;
  };

  for (const Row& row : Rows)
  {
    if (m_mediaType != row.mediaType)
      continue;
    Entry entry{row};
    entry.rule = firstRule(row.field);
    // The id ties the setting to its entry: OnSettingChanged and FillFieldValueOptions are given a
    // setting and find the row again by this text.
    const std::string id = TextUtils::Format("filter.%s.%d", row.mediaType, row.field);
    const std::string control = row.control;
    CSetting* setting = nullptr;

    if (control == "edit")
    {
      // A text box can show one value, so a rule with none or several opens as empty text. The
      // rule itself stays in the filter until the text is changed.
      const std::string text = entry.rule != nullptr && entry.rule->m_values.size() == 1
                                   ? entry.rule->m_values[0]
                                   : std::string();
      setting = AddStringEdit(group, id, row.label, text, true, false, row.label, true);
    }
    else if (control == "toggle")
    {
      // The answer sits in the rule's operator, not in its values: no rule is -1, OPERATOR_TRUE is
      // 1, and another operator reads as 0.
      int value = -1;
      if (entry.rule != nullptr)
        value = entry.rule->m_operator == R::OPERATOR_TRUE ? 1 : 0;
      setting = AddEntrySpinner(group, id, row.label, value, {{593, -1}, {106, 0}, {107, 1}}, true);
    }
    else if (control == "list")
    {
      std::vector<std::string> values;
      if (entry.rule != nullptr)
      {
        // The values go through the text form of a scratch rule, so the list shows what that text
        // parses into while the filter's own rule is left alone.
        CSmartPlaylistRule copy;
        copy.SetValuesText(entry.rule->ValuesText());
        values = copy.m_values;
      }
      // One empty text means nothing was chosen; kept, it would count as a selected value.
      if (values.size() == 1 && values[0].empty())
        values.clear();
      // The filler looks the row up in m_entries, where it is added at the end of this pass, so it
      // can offer values only when it runs after that.
      setting = AddStringMultiList(group, id, row.label, values, FillFieldValueOptions, row.label);
    }
    else if (control == "range")
    {
      std::vector<std::string> bounds;
      // A range needs exactly a lower and an upper value. A rule of another shape is taken out of
      // the filter, and the row then opens over its full span.
      if (entry.rule != nullptr && entry.rule->m_values.size() == 2)
        bounds = entry.rule->m_values;
      else if (entry.rule != nullptr)
      {
        RemoveFilterRule(row.field);
        entry.rule = nullptr;
      }

      if (row.settingType == TypeInteger)
      {
        int minimum = 0;
        int step = 1;
        int maximum = 0;
        // The return value is not needed: on failure minimum and maximum keep their 0 and the row
        // is skipped below. The same test drops a range with nothing to choose, such as a library
        // whose items are all from 2004.
        GetIntegerRange(entry, minimum, step, maximum);
        if (minimum == maximum)
          continue;
        const std::string format = row.format;
        // Without a rule the sliders stand at both ends, which OnSettingChanged treats as no
        // condition.
        const int lower = bounds.empty() ? minimum : ReadBound(bounds[0], format);
        const int upper = bounds.empty() ? maximum : ReadBound(bounds[1], format);
        if (format == "date")
          setting = AddDateRange(group, id, row.label, lower, upper, minimum, step, maximum);
        else if (format == "time")
          setting = AddTimeRange(group, id, row.label, lower, upper, minimum, step, maximum);
        else
          setting = AddIntegerRange(group, id, row.label, lower, upper, minimum, step, maximum);
      }
      else if (row.settingType == TypeNumber)
      {
        const bool rated = m_mediaType == "movies" || m_mediaType == "tvshows" ||
                           m_mediaType == "episodes";
        const double minimum = 0;
        // Rated video types get a slider from 0 to 10 in steps of 0.1. For another type both ends
        // are 0, and the test below skips the row.
        const double step = rated ? 0.1 : 0;
        const double maximum = rated ? 10 : 0;
        if (minimum == maximum)
          continue;
        const double lower = bounds.empty() ? minimum : CVariant(bounds[0]).asDouble();
        const double upper = bounds.empty() ? maximum : CVariant(bounds[1]).asDouble();
        setting = AddNumberRange(group, id, row.label, lower, upper, minimum, step, maximum);
      }
    }

    if (setting == nullptr)
    {
      CLog::Log(LOGWARNING,
                "CGUIDialogMediaFilter: failed to create filter %d of media type %s with control "
                "type '%s'",
                row.field, row.mediaType, row.control);
      // A row without a setting gets no entry, so the code that walks m_entries can use
      // entry.setting without testing it.
      continue;
    }
    entry.setting = setting;
    m_entries.emplace(id, entry);
  }
}

// Returns the rule held in the filter's list, not the local one, which ends with this function. It
// relies on AddRule appending, so that back() is the new rule; callers keep the pointer in their
// entry and have to clear it when the rule goes.
CSmartPlaylistRule* CGUIDialogMediaFilter::AddFilterRule(int field, int op)
{
  CSmartPlaylistRule rule;
  rule.m_field = field;
  rule.m_operator = op;
  m_filter->GetRuleCombination().AddRule(rule);
  return static_cast<CSmartPlaylistRule*>(m_filter->GetRuleCombination().m_rules.back().get());
}

void CGUIDialogMediaFilter::RemoveFilterRule(int field)
{
  auto& rules = m_filter->GetRuleCombination().m_rules;
  for (auto it = rules.begin(); it != rules.end(); ++it)
  {
    if ((*it)->m_field == field)
    {
      // Erasing invalidates the iterator, so the loop has to end here. When no rule has the field,
      // nothing happens, which lets callers remove without checking first.
      rules.erase(it);
      return;
    }
  }
}

void CGUIDialogMediaFilter::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);
  const auto found = m_entries.find(setting->GetId());
  // Settings that did not come from Rows, or that change while no filter is set, end here without
  // touching a rule or queueing a refresh.
  if (found == m_entries.end() || m_filter == nullptr)
    return;
  Entry& entry = found->second;
  const std::string control = entry.row.control;
  // The row's operator is used when a rule is created; a rule that came with the filter keeps its
  // own operator while its values are replaced.
  auto ensureRule = [&] {
    if (entry.rule == nullptr)
      entry.rule = AddFilterRule(entry.row.field, entry.row.op);
  };
  // The pointer is cleared together with the rule, so that the next change adds a new rule instead
  // of writing to a freed one.
  auto removeRule = [&] {
    RemoveFilterRule(entry.row.field);
    entry.rule = nullptr;
  };

  if (control == "edit")
  {
    const std::string text = setting->ToString();
    if (text.empty())
      removeRule();
    else
    {
      ensureRule();
      entry.rule->m_values = {text};
    }
  }
  else if (control == "toggle")
  {
    const int value = static_cast<const CSettingInt*>(setting)->GetValue();
    if (value <= -1)
      removeRule();
    else
    {
      // An existing rule has its operator switched in place, so going from yes to no does not
      // leave two rules for the field.
      const int op = value == 1 ? R::OPERATOR_TRUE : R::OPERATOR_FALSE;
      if (entry.rule != nullptr)
        entry.rule->m_operator = op;
      else
        entry.rule = AddFilterRule(entry.row.field, op);
    }
  }
  else if (control == "list")
  {
    const std::vector<CVariant> values = CSettingUtils::GetList(
        static_cast<const CSettingList*>(setting));
    if (values.empty())
      removeRule();
    else
    {
      ensureRule();
      // The rule is rewritten from the complete selection, so a value the user has unticked
      // disappears with the old ones.
      entry.rule->m_values.clear();
      for (const CVariant& value : values)
        entry.rule->m_values.push_back(value.asString());
    }
  }
  else if (control == "range")
  {
    const auto* list = static_cast<const CSettingList*>(setting);
    const std::vector<CVariant> values = CSettingUtils::GetList(list);
    if (values.size() != 2)
      return;
    std::string lowerText;
    std::string upperText;
    if (list->GetElementType() == SettingTypeInteger)
    {
      const auto* element = static_cast<const CSettingInt*>(list->GetDefinition());
      const int lower = static_cast<int>(values[0].asInteger());
      const int upper = static_cast<int>(values[1].asInteger());
      // Both sliders at their ends mean no condition. With years from 1950 to 2020, choosing 1980
      // to 2020 stores "1980" and "2020"; going back to 1950 to 2020 leaves both texts empty, and
      // the rule is removed below.
      if (lower > element->GetMinimum() || upper < element->GetMaximum())
      {
        lowerText = WriteBound(lower, entry.row.format);
        upperText = WriteBound(upper, entry.row.format);
      }
    }
    else if (list->GetElementType() == SettingTypeNumber)
    {
      const auto* element = static_cast<const CSettingNumber*>(list->GetDefinition());
      if (values[0].asDouble() > element->GetMinimum() ||
          values[1].asDouble() < element->GetMaximum())
      {
        lowerText = values[0].asString();
        upperText = values[1].asString();
      }
    }
    else
      return;
    if (lowerText.empty() || upperText.empty())
      removeRule();
    else
    {
      // Both bounds are stored even if one slider was moved, because InitializeSettings accepts a
      // range rule with exactly two values.
      ensureRule();
      entry.rule->m_values = {lowerText, upperText};
    }
  }
  else
    return;

  // Sent as a thread message to this window, whose OnMessage does the recount. The branches that
  // return early changed no rule and so queue nothing.
  CGUIMessage refresh(GuiMsgRefreshList, GetID(), 0);
  CGUIWindowManager::GetInstance().SendThreadMessage(refresh, GetID());
}

void CGUIDialogMediaFilter::NotifyFilterChanged() const
{
  if (m_filter == nullptr)
    return;
  // The message carries no filter data, so the filter has to be changed before this is called.
  CGUIMessage notify(GuiMsgNotifyAll, GetID(), 0, GuiMsgFilterItems, 10);
  CGUIWindowManager::GetInstance().SendThreadMessage(notify, 0);
}

// Lists or counts the values a field can be filtered by. It returns -1 when there is no filter,
// URL or usable database, and 0 for a field without a listing or without values; with countOnly
// the values vector stays untouched.
int CGUIDialogMediaFilter::GetFieldValues(const Entry& entry, std::vector<std::string>& values,
                                          bool countOnly) const
{
  if (m_filter == nullptr || m_dbUrl == nullptr)
    return -1;
  // The values offered for a field follow every other choice but its own.
  CSmartPlaylist copy = *m_filter;
  // Erasing from the copy's list leaves the edited filter whole. With the rules genre Drama and
  // year 2004, the genre row is asked for the genres of 2004 and so still offers the others
  // besides Drama.
  auto& rules = copy.GetRuleCombination().m_rules;
  for (auto it = rules.begin(); it != rules.end(); ++it)
  {
    if ((*it)->m_field == entry.row.field)
    {
      rules.erase(it);
      break;
    }
  }

  using Kind = LibraryListing::Kind;
  LibraryListing listing;
  listing.url = m_urlText;
  listing.countOnly = countOnly;
  CFileItemList items;
  std::set<std::string> playlists;
  if (IsVideo())
  {
    // Without other choices there is no condition to render.
    if (!copy.IsEmpty())
    {
      // The database is opened just to render the rules as an SQL condition and closed before the
      // listing service is called.
      CVideoDatabase db;
      if (!db.Open())
        return -1;
      listing.where = copy.GetWhereClause(db, playlists);
      db.Close();
    }
    listing.contentKind = m_mediaType == "tvshows"       ? 2
                          : m_mediaType == "episodes"    ? 4
                          : m_mediaType == "musicvideos" ? 3
                                                         : 1;
    switch (entry.row.field)
    {
      case FieldGenre:
        listing.kind = Kind::Common;
        listing.column = "genre";
        break;
      case FieldArtist:
      case FieldActor:
        listing.kind = Kind::Actors;
        break;
      case FieldDirector:
        listing.kind = Kind::People;
        listing.column = "director";
        break;
      case FieldStudio:
        listing.kind = Kind::Common;
        listing.column = "studio";
        break;
      case FieldAlbum:
        listing.kind = Kind::MusicVideoAlbums;
        break;
      case FieldTag:
        listing.kind = Kind::Common;
        listing.column = "tag";
        break;
      default:
        return 0;
    }
    // A list's values are listed when its control is made, and its count
    // is asked right after under the same condition: that count is known.
    const std::string key = listing.url + '\n' + listing.where;
    if (countOnly)
    {
      const auto listed = m_listed.find(entry.row.field);
      if (listed != m_listed.end())
      {
        // Both results are read before the erase, which invalidates the iterator. A remembered
        // count serves one request at most; a later recount under the same condition asks the
        // library again.
        const bool same = listed->second.first == key;
        const int count = listed->second.second;
        m_listed.erase(listed);
        if (same)
          return count;
      }
    }
    // The people listings count their links to the items, not the people:
    // their count is the length of the full listing.
    if (countOnly && (listing.kind == Kind::Actors || listing.kind == Kind::People))
    {
      listing.countOnly = false;
      GetServices<LibraryDialogsServices>()->listVideoLibrary(listing, items);
      return items.Size();
    }
    GetServices<LibraryDialogsServices>()->listVideoLibrary(listing, items);
    // Remembered for the count that UpdateListControls asks for next, which saves a second query
    // for the same values.
    if (!countOnly)
      m_listed[entry.row.field] = {key, items.Size()};
  }
  else
  {
    switch (entry.row.field)
    {
      case FieldGenre:
        listing.kind = Kind::Genres;
        break;
      case FieldArtist:
        listing.kind = Kind::Artists;
        // In the albums view the artist row is restricted to album artists; songs are offered the
        // unrestricted artist listing.
        listing.albumArtistsOnly = m_mediaType == "albums";
        break;
      case FieldAlbum:
        listing.kind = Kind::Albums;
        break;
      case FieldAlbumType:
        listing.kind = Kind::AlbumTypes;
        break;
      case FieldMusicLabel:
        listing.kind = Kind::Labels;
        break;
      default:
        return 0;
    }
    // The music library answers its own where clause through the listing.
    if (!GetServices<LibraryDialogsServices>()->listMusicLibrary(listing, items))
      return -1;
  }

  if (items.Size() <= 0)
    return 0;
  if (countOnly)
  {
    // A count-only listing answers with a single item whose "total" property holds the number. An
    // answer of another form counts as 0, which disables the row.
    if (items.Size() == 1 && items.Get(0)->HasProperty("total"))
      return static_cast<int>(items.Get(0)->GetProperty("total").asInteger());
    return 0;
  }
  // By label as the item list sorts its folders, without building the sort
  // keys of every other field.
  std::vector<std::pair<std::wstring, std::string>> labels;
  labels.reserve(items.Size());
  for (int i = 0; i < items.Size(); ++i)
  {
    std::wstring wide;
    CCharsetConverter::Utf8ToWide(items.Get(i)->GetLabel(), wide, false);
    labels.emplace_back(std::move(wide), items.Get(i)->GetLabel());
  }
  // The wide text is what gets compared, and natural order puts "Part 2" before "Part 10". Labels
  // that compare equal keep the order of the listing.
  std::stable_sort(labels.begin(), labels.end(), [](const auto& left, const auto& right) {
    return TextUtils::NaturalCompare(left.first.c_str(), right.first.c_str()) < 0;
  });
  for (auto& [wide, label] : labels)
    values.push_back(std::move(label));
  return static_cast<int>(values.size());
}

// Finds the slider's ends and step for an integer range. A false return can leave step changed,
// but minimum and maximum keep the values the caller put in, on which InitializeSettings relies to
// skip the row.
bool CGUIDialogMediaFilter::GetIntegerRange(const Entry& entry, int& minimum, int& step,
                                            int& maximum) const
{
  const int field = entry.row.field;
  if (field == FieldRating && (m_mediaType == "albums" || m_mediaType == "songs"))
  {
    // These ratings have a fixed scale of 0 to 5, so no query is needed.
    minimum = 0;
    step = 1;
    maximum = 5;
    return true;
  }
  if (field == FieldYear)
  {
    step = 1;
    std::string table;
    std::string column;
    if (m_mediaType == "movies")
    {
      table = "movie_view";
      column = DatabaseUtils::GetField(FieldYear, MediaTypeMovie);
    }
    else if (m_mediaType == "tvshows")
    {
      table = "tvshow_view";
      // Format turns "%%Y" into "%Y", giving an SQL expression that takes the year out of the
      // show's date column.
      column = TextUtils::Format("strftime(\"%%Y\", %s)",
                                 DatabaseUtils::GetField(FieldYear, MediaTypeTvShow).c_str());
    }
    else if (m_mediaType == "musicvideos")
    {
      table = "musicvideo_view";
      column = DatabaseUtils::GetField(FieldYear, MediaTypeMusicVideo);
    }
    else if (m_mediaType == "albums" || m_mediaType == "songs")
    {
      table = m_mediaType == "albums" ? "albumview" : "songview";
      column = DatabaseUtils::GetField(FieldYear, m_mediaType);
    }
    else
      return false;
    if (column.empty())
      return false;
    // In a column of plain year numbers, items without a year hold 0 and would pull the slider's
    // lower end down from, say, 1950 to 0.
    return QueryMinMax(table, column, minimum, maximum, column + " > 0");
  }
  if (field == FieldAirDate && m_mediaType == "episodes")
  {
    // Air dates are handled as seconds, as in ReadBound, so a step of 604800 = 7 * 86400 moves the
    // slider by one week. The column text below becomes CAST(strftime("%s", c05) AS INTEGER).
    step = 604800;
    return QueryMinMax("episode_view",
                       TextUtils::Format("CAST(strftime(\"%%s\", c%02d) AS INTEGER)", 5), minimum,
                       maximum, "");
  }
  if (field == FieldTime && m_mediaType == "songs")
  {
    // Durations are in seconds, so the slider moves ten seconds at a time; ReadBound turns a bound
    // such as "3:25" into the same unit.
    step = 10;
    return QueryMinMax("songview", "iDuration", minimum, maximum, "");
  }
  if (field == FieldPlaycount && m_mediaType == "songs")
  {
    step = 1;
    return QueryMinMax("songview", "iTimesPlayed", minimum, maximum, "");
  }
  return false;
}

bool CGUIDialogMediaFilter::QueryMinMax(const std::string& table, const std::string& column,
                                        int& minimum, int& maximum, const std::string& where) const
{
  // The music library is not reachable from here yet; its bounds stay
  // unknown and its ranges get no setting.
  if (!IsVideo() || m_dbUrl == nullptr)
    return false;
  CVideoDatabase db;
  // BuildSQL needs a URL object to fill; using a new one leaves m_dbUrl as SetPath made it.
  std::unique_ptr<CDbUrl> url = NewDbUrl(true);
  if (url == nullptr || !db.Open())
    return false;
  CDatabase::Filter filter;
  filter.where = where;
  std::string clauses;
  // Renders the listing's URL and the extra condition into clauses that both queries below share.
  // m_urlText carries no filter, so the bounds span the whole listing and do not shrink as rules
  // are added.
  if (!db.BuildSQL(m_urlText, "", filter, clauses, *url))
  {
    db.Close();
    return false;
  }
  // The column expression is passed as an argument, not as part of the format, so a "%Y" or "%s"
  // inside it is not taken for a placeholder.
  const std::string min = db.GetSingleValue(
      db.PrepareSQL("SELECT %s FROM %s ", ("MIN(" + column + ")").c_str(), table.c_str()) +
      clauses);
  const std::string max = db.GetSingleValue(
      db.PrepareSQL("SELECT %s FROM %s ", ("MAX(" + column + ")").c_str(), table.c_str()) +
      clauses);
  db.Close();
  // When no item matches, both texts are empty and both bounds become 0, so the equal ends make
  // InitializeSettings leave the row out.
  minimum = ParseInteger(min);
  maximum = ParseInteger(max);
  return true;
}

void CGUIDialogMediaFilter::UpdateListControls()
{
  for (auto& [id, entry] : m_entries)
  {
    if (std::string(entry.row.control) != "list")
      continue;
    std::vector<std::string> unused;
    const int count = GetFieldValues(entry, unused, true);
    const auto row = GetSettingControl(id);
    if (row == nullptr)
      continue;
    const int controlId = row->GetID();
    std::string label = GetLabelText(entry.row.label);
    // FieldSet and FieldTag can be used with a single value, while the other fields need at least
    // two. A count of 0 or -1 disables the row.
    if (count > 0 && (count != 1 || entry.row.field == FieldSet || entry.row.field == FieldTag))
    {
      SendMessage(GuiMsgEnabled, controlId);
      // An enabled row shows its count next to its name, for instance the genre label together
      // with 12.
      label = CLocalizedFormat::Format(21470, {label, int64_t{count}});
    }
    else
      SendMessage(GuiMsgDisabled, controlId);
    // The label is sent to disabled rows too, so that a count from an earlier refresh does not
    // stay behind.
    CGUIMessage message(GuiMsgLabelSet, GetID(), controlId);
    message.SetLabel(label);
    OnMessage(message);
  }
}

// Called by the settings code with the dialog in data, since a static function has no object of
// its own. An unknown setting, or a listing that fails, adds no options.
void CGUIDialogMediaFilter::FillFieldValueOptions(const CSetting* setting,
                                                  StringSettingOptions& list, std::string&,
                                                  void* data)
{
  auto* dialog = static_cast<CGUIDialogMediaFilter*>(data);
  if (setting == nullptr || dialog == nullptr)
    return;
  const auto found = dialog->m_entries.find(setting->GetId());
  if (found == dialog->m_entries.end())
    return;
  std::vector<std::string> values;
  dialog->GetFieldValues(found->second, values, false);
  // The name serves as both the label and the stored value, because the rules compare names and
  // hold no database ids.
  for (const std::string& value : values)
    list.emplace_back(value, value);
}
