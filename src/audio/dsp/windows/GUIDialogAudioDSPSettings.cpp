/*
 * Lets the user adjust the audio DSP chain of the playing stream through a main page and sub
 * pages, all built at once as categories, with m_iCategory choosing the one on view. Clicks switch
 * page or run an add-on's menu hook; changed values go to the player, the DSP process and the
 * current media settings, while a per-frame poll carries outside changes back into the rows. Row
 * ids end in a number that indexes m_menuHooks or m_modeInfos, so ids and lists belong to the same
 * build. The dialog closes itself once the active stream has no process.
 */
#include "audio/dsp/windows/GUIDialogAudioDSPSettings.h"

#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "settings/windows/GUIControlSettings.h"
#include "video/windows/PlaybackSettingsServices.h"

#include <charconv>
#include <cmath>

namespace ActiveAE
{
namespace
{

// These two bound the masterProcess table, which holds a mode id for a pair of stream type and
// base type.
constexpr int StreamTypes = CAudioSettings::MASTER_PROCESS_TYPES;
constexpr int BaseTypes = CAudioSettings::MASTER_PROCESS_MODES;
// As a selection this means the type is taken from the process. Real stream types are 0 to 6, and
// mode lists are collected for those alone.
constexpr int AutomaticStreamType = 7;
// Marks rows whose text depends on an add-on. GetSettingLabelText replaces this label by looking
// at the row's id, so such a row needs one of the three id prefixes below.
constexpr int ModeLabel = 15041;
// Control id that gets the focus on a page the user has not left before; leaving a page overwrites
// its entry in m_menuPositions.
constexpr int SettingStart = -80;

constexpr const char* MainCategory = "audiodspmainsettings";
constexpr const char* MasterCategory = "audiodspmastersettings";
constexpr const char* PostCategory = "audiodsppostsettings";
constexpr const char* ResampleCategory = "audiodspresamplesettings";
constexpr const char* PreCategory = "audiodsppresettings";
constexpr const char* MiscCategory = "audiodspmiscsettings";
constexpr const char* InfoCategory = "audiodspprocinfo";

// The number behind the first two prefixes is a position in m_menuHooks; behind the third it is a
// position in both m_activeModes and m_modeInfos.
constexpr const char* MasterMenuPrefix = "audiodsp.master.menu_";
constexpr const char* ProcMenuPrefix = "audiodsp.proc.menu_";
constexpr const char* ModeCpuPrefix = "audiodsp.info.modecpuusage_";

const auto Dsp = [] { return GetServices<AudioDSPWindowsServices>(); };
const auto Playback = [] { return GetServices<PlaybackSettingsServices>(); };

// A negative id stands for "no text". It is caught before the cast, which would turn -1 into a
// huge unsigned id.
std::string Localized(int id)
{
  return id < 0 ? std::string()
                : GetServices<LocalizedStringServices>()->getLocalizedString(
                      static_cast<uint32_t>(id));
}

// The value is taken as a percentage already and is not scaled: 12.5 becomes "12.50 %".
std::string Percent(float value)
{
  return CLocalizedFormat::Format("%.02f %%", {static_cast<double>(value)});
}

// Guards every index into masterProcess. Either number may be outside the table, for example when
// no base type is known or the selection is not a real stream type.
bool ValidCell(int streamType, int baseType)
{
  return streamType >= 0 && streamType < StreamTypes && baseType >= 0 && baseType < BaseTypes;
}

// The number behind prefix in id; -1 when id has another prefix or no
// plain number follows.
int IndexBehind(const std::string& id, const char* prefix)
{
  const std::string_view text(id);
  const std::string_view start(prefix);
  // An id equal to the bare prefix is turned down here, since no digits are left to read.
  if (!text.starts_with(start) || text.size() == start.size())
    return -1;
  int index = -1;
  const char* first = text.data() + start.size();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, index);
  // The whole rest must be digits: "audiodsp.proc.menu_12" gives 12, while
  // "audiodsp.proc.menu_12x" stops before the end and "audiodsp.proc.menu_-3" parses as negative,
  // so both give -1. A number too big for int sets the error and gives -1 too.
  return error == std::errc() && end == last && index >= 0 ? index : -1;
}

// Accepts the result of AddNumberSlider directly: a null setting or a control that is not a slider
// is left alone.
void SetSliderFormatter(CSetting* setting, SettingControlSliderFormatter formatter)
{
  if (setting == nullptr)
    return;
  if (auto* control = dynamic_cast<CSettingControlSlider*>(setting->GetControl()))
    control->SetFormatter(formatter);
}

void LogCategory(const char* id)
{
  CLog::Log(LOGERROR, "CGUIDialogAudioDSPSettings: unable to setup settings category '%s'", id);
}

void LogGroup(const char* id)
{
  CLog::Log(LOGERROR, "CGUIDialogAudioDSPSettings: unable to setup settings group '%s'", id);
}

} // namespace

CGUIDialogAudioDSPSettings::CGUIDialogAudioDSPSettings()
    : CGUIDialogSettingsManualBase(WindowDialogAudioDspOsdSettings, "DialogAudioDSPSettings.xml")
{
  for (const char* id :
       {MainCategory, MasterCategory, PostCategory, ResampleCategory, PreCategory, MiscCategory})
    m_menuPositions[id] = SettingStart;
  // The info page starts two control ids further on, at -78.
  m_menuPositions[InfoCategory] = SettingStart + 2;
}

CGUIDialogAudioDSPSettings::~CGUIDialogAudioDSPSettings() = default;

// A 0 in the player's list stands for all capabilities, so {0} answers true for 1 and 2 alike. An
// empty list, as left when there is no player, answers false. Here 1 decides about the delay
// slider and 2 about volume amplification.
bool CGUIDialogAudioDSPSettings::PlayerSupportsAudioCapability(int capability) const
{
  for (int cap : m_audioCaps)
    if (cap == capability || cap == 0)
      return true;
  return false;
}

// An id that is not found yields 0, the first category, so the result can be put into m_iCategory
// without a check for failure. Null categories are passed over.
int CGUIDialogAudioDSPSettings::FindCategoryIndex(const std::string& categoryId) const
{
  for (size_t i = 0; i < m_categories.size(); ++i)
    if (m_categories[i] != nullptr && m_categories[i]->GetId() == categoryId)
      return static_cast<int>(i);
  return 0;
}

// Gives an empty string when m_iCategory points at no category, which can happen before the pages
// are built. The callers use the result as a key of m_menuPositions.
std::string CGUIDialogAudioDSPSettings::CurrentCategoryId() const
{
  if (m_iCategory < 0 || m_iCategory >= static_cast<int>(m_categories.size()) ||
      m_categories[static_cast<size_t>(m_iCategory)] == nullptr)
    return "";
  return m_categories[static_cast<size_t>(m_iCategory)]->GetId();
}

// Brings m_streamId and m_process up to date. On false the dialog is already closing and m_process
// is null, so the caller has to return without touching it. On true m_process is set, and changed
// tells whether it is another one than before.
bool CGUIDialogAudioDSPSettings::RefreshProcess(bool& changed)
{
  changed = false;
  const auto dsp = Dsp();
  const int streamId = dsp->getActiveStreamId();
  std::shared_ptr<CActiveAEDSPProcess> process = streamId >= 0 ? dsp->getProcess(streamId)
                                                               : nullptr;
  if (!process)
  {
    // The stream ended: nothing left to adjust.
    m_streamId = -1;
    m_process.reset();
    Close(true);
    return false;
  }
  // Compared before the members are overwritten. The pointer counts as well as the id, because a
  // new process may appear under the same stream id.
  changed = streamId != m_streamId || process != m_process;
  m_streamId = streamId;
  m_process = std::move(process);
  return true;
}

// A negative label clears the heading; ShowSubMenu passes -1 for a category without a heading of
// its own.
void CGUIDialogAudioDSPSettings::SetHeading(int label)
{
  m_headingLabel = label;
  SetHeadingText(label >= 0 ? CVariant(label) : CVariant(std::string()));
}

// Call this after BuildSettingControls, since the stored number is the id of a row on the page
// being shown.
void CGUIDialogAudioDSPSettings::FocusStoredControl(const std::string& categoryId)
{
  const int control = m_menuPositions[categoryId];
  SendMessage(GuiMsgSetfocus, control);
}

void CGUIDialogAudioDSPSettings::OnInitWindow()
{
  // While this flag is set, InitializeSettings does not close the dialog when it finds no process.
  // The closing is left to the check below, after the base class has finished opening the window.
  m_opening = true;
  CGUIDialogSettingsManualBase::OnInitWindow();
  m_opening = false;
  if (!m_process)
    Close(true);
}

void CGUIDialogAudioDSPSettings::PrepareView()
{
  CGUIDialogSettingsManualBase::PrepareView();
  SetHeading(15028);
}

// Sorts a click by the id of the clicked row. Page buttons are handled here completely; rows that
// run a menu hook, and all other messages, still go on to the base class.
bool CGUIDialogAudioDSPSettings::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
  {
    const int sender = message.GetSenderId();
    const auto row = GetSettingControlAt(sender);
    // A copy: rebuilding the settings deletes the setting the row shows.
    const std::string id = row && row->GetSetting() != nullptr ? row->GetSetting()->GetId()
                                                               : std::string();
    static const std::map<std::string, const char*> subMenus = {
        {"audiodsp.main.menumaster", MasterCategory},
        {"audiodsp.main.menupostproc", PostCategory},
        {"audiodsp.main.menuresample", ResampleCategory},
        {"audiodsp.main.menupreproc", PreCategory},
        {"audiodsp.main.menumisc", MiscCategory}};
    // A click that changed the page is not passed on: the base would hand
    // it to the new page's row of the same id.
    if (const auto found = subMenus.find(id); found != subMenus.end())
    {
      ShowSubMenu(found->second);
      return true;
    }
    if (id == "audiodsp.main.menuinfo")
    {
      // Sets the main heading for a moment; ShowSubMenu then replaces it with the heading of the
      // info page.
      PrepareView();
      ShowSubMenu(InfoCategory);
      // Has to follow ShowSubMenu, which clears the flag for whatever page it opens. FrameMove
      // refreshes the load figures only while it is set.
      m_showCpuUsage = true;
      return true;
    }
    // The index is -1 unless the prefix fits, so at most one of these branches runs. The first two
    // carry the hook's position directly.
    if (int index = IndexBehind(id, ProcMenuPrefix); index >= 0)
      RunMenuHook(index);
    else if (index = IndexBehind(id, MasterMenuPrefix); index >= 0)
      RunMenuHook(index);
    else if (index = IndexBehind(id, ModeCpuPrefix); index >= 0)
    {
      // A mode row knows its hook through menuHookIndex, which InitializeInfoPage sets when the
      // mode offers one. A row beyond the list gives -1, which RunMenuHook refuses, and the user
      // then sees a notification instead.
      const int hook = index < static_cast<int>(m_modeInfos.size())
                           ? m_modeInfos[static_cast<size_t>(index)].menuHookIndex
                           : -1;
      if (!RunMenuHook(hook))
        CGUIDialogKaiToast::QueueNotification(1, Localized(15031), Localized(416), 5000, true,
                                              1000);
    }
  }
  return CGUIDialogSettingsManualBase::OnMessage(message);
}

// Opens a page and remembers the way back. The base class rows are rebuilt for the new
// m_iCategory, so anything about the old page has to be saved first.
void CGUIDialogAudioDSPSettings::ShowSubMenu(const std::string& categoryId)
{
  m_showCpuUsage = false;
  // Must come before m_iCategory changes: the focused control belongs to the page being left, and
  // CurrentCategoryId reads m_iCategory.
  m_menuPositions[CurrentCategoryId()] = GetFocusedControlID();
  m_categoryHistory.push_back(m_iCategory);
  m_iCategory = FindCategoryIndex(categoryId);

  static const std::map<std::string, int> headings = {
      {MainCategory, 15028},     {MasterCategory, 15029}, {PostCategory, 15030},
      {ResampleCategory, 15035}, {PreCategory, 15037},    {MiscCategory, 15038},
      {InfoCategory, 15031}};
  const auto heading = headings.find(categoryId);
  SetHeading(heading != headings.end() ? heading->second : -1);
  BuildSettingControls();
  FocusStoredControl(categoryId);
}

// Undoes one ShowSubMenu. On the main page the base class handles the action; on a sub page the
// last index is taken from the history, and the focus returns to the row it had when that page was
// left.
bool CGUIDialogAudioDSPSettings::OnBackAction()
{
  const int main = FindCategoryIndex(MainCategory);
  if (m_iCategory == main)
    return CGUIDialogSettingsManualBase::OnBackAction();

  m_menuPositions[CurrentCategoryId()] = GetFocusedControlID();
  // With no history the main page is the way back, so a sub page cannot trap the user.
  if (m_categoryHistory.empty())
    m_iCategory = main;
  else
  {
    m_iCategory = m_categoryHistory.back();
    m_categoryHistory.pop_back();
  }
  if (m_iCategory == main)
    SetHeading(15028);
  BuildSettingControls();
  FocusStoredControl(CurrentCategoryId());
  return true;
}

// Polls the player and the process and writes what differs into the settings, so that changes made
// outside the dialog show up in its rows. Without a manager, a section or an active window there
// are no rows to update.
void CGUIDialogAudioDSPSettings::FrameMove()
{
  CSettingsManager* manager = m_settingsManager;
  if (manager == nullptr || m_section == nullptr || !IsActive())
  {
    CGUIDialogSettingsManualBase::FrameMove();
    return;
  }
  const auto playback = Playback();
  const float volume = playback->getVolume();
  // Written only on a difference. OnSettingChanged puts the new value into m_volume, which ends
  // the difference for the next frame.
  if (volume != m_volume)
    manager->SetNumber("audiodsp.main.volume", volume);

  // Checked with or without a player: once playback stopped there is no
  // chain left to adjust.
  bool changed = false;
  if (!RefreshProcess(changed))
    return;

  if (playback->hasPlayer())
  {
    if (PlayerSupportsAudioCapability(1))
      manager->SetNumber("audiodsp.postproc.delay",
                         CMediaSettings::Get().GetCurrentVideoSettings().audioDelay);

    const int streamType = m_process->StreamType();
    // The last known values are the starting point, so a process without an active master mode
    // does not count as a change of base type.
    int baseType = m_baseType;
    int modeId = m_modeId;
    if (const std::shared_ptr<CActiveAEDSPMode> master = m_process->ActiveMasterMode())
    {
      baseType = master->BaseType();
      modeId = master->ModeID();
    }
    // Reacts to a new process, stream type or base type. Another mode id by itself does not lead
    // in here.
    if (changed || streamType != m_streamType || baseType != m_baseType)
    {
      m_streamType = streamType;
      m_baseType = baseType;
      CAudioSettings audio = CMediaSettings::Get().GetCurrentAudioSettings();
      // The running mode is recorded under the type being played and also under the type the user
      // selected. With type 1 playing, 3 selected and base type 0, both [1][0] and [3][0] receive
      // the mode id.
      if (ValidCell(m_streamType, m_baseType))
        audio.masterProcess[m_streamType][m_baseType] = modeId;
      if (ValidCell(audio.masterStreamTypeSel, m_baseType))
        audio.masterProcess[audio.masterStreamTypeSel][m_baseType] = modeId;
      audio.masterStreamBase = m_baseType;
      audio.masterStreamType = m_streamType;
      CMediaSettings::Get().SetCurrentAudioSettings(audio);
      // Comes last because the mode branch of OnSettingChanged works with m_streamType, m_baseType
      // and the stored audio settings, which have to describe the new state by then.
      manager->SetInt("audiodsp.main.modetype", modeId);
    }

    if (m_showCpuUsage)
    {
      m_cpuUsage = Percent(m_process->CPUUsage());
      manager->SetString("audiodsp.info.cpuusage", m_cpuUsage);
      // Both lists are built with the same length, and position i is also the number in the row's
      // id. Null modes have no row and are skipped.
      for (size_t i = 0; i < m_activeModes.size() && i < m_modeInfos.size(); ++i)
      {
        if (!m_activeModes[i])
          continue;
        m_modeInfos[i].cpuUsage = Percent(m_activeModes[i]->CPUUsage());
        manager->SetString(ModeCpuPrefix + std::to_string(i), m_modeInfos[i].cpuUsage);
      }
    }
  }
  CGUIDialogSettingsManualBase::FrameMove();
}

// Applies a changed row. The base class sees the change first; after that the id selects the
// branch. Media settings are read as a copy, altered and set back as a whole, so other fields keep
// their values.
void CGUIDialogAudioDSPSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);

  const std::string& id = setting->GetId();
  // These casts are unchecked. They are valid because each is called only in branches whose id
  // belongs to a setting of that type.
  const auto integer = [setting] { return static_cast<const CSettingInt*>(setting)->GetValue(); };
  const auto number = [setting] {
    return static_cast<float>(static_cast<const CSettingNumber*>(setting)->GetValue());
  };
  bool changed = false;
  if (id == "audiodsp.main.streamtype")
  {
    const int selection = integer();
    CAudioSettings audio = CMediaSettings::Get().GetCurrentAudioSettings();
    audio.masterStreamTypeSel = selection;
    if (!RefreshProcess(changed))
      return;
    // The automatic choice is resolved to the type the process detected, so the table and the
    // request below deal with a real type. The user's own choice stays in masterStreamTypeSel.
    const int type = selection == AutomaticStreamType ? m_process->DetectedStreamType() : selection;
    audio.masterStreamType = type;
    const std::vector<std::shared_ptr<CActiveAEDSPMode>>* modes =
        type >= 0 && type < AutomaticStreamType ? &m_masterModes[static_cast<size_t>(type)]
                                                : nullptr;
    // The first usable mode serves two ends: its presence shows that the type can be played at
    // all, and its id is the fallback for an empty table cell.
    std::shared_ptr<CActiveAEDSPMode> first;
    if (modes != nullptr)
      for (const auto& mode : *modes)
        if (mode)
        {
          first = mode;
          break;
        }
    if (first && ValidCell(type, m_baseType))
    {
      // A reference into the local copy, so the fallback is saved with the rest below. A cell of
      // -1 with a first mode of id 12 becomes 12, and 12 is requested; a cell that already holds
      // 20 stays and 20 is requested.
      int& cell = audio.masterProcess[type][m_baseType];
      if (cell < 0)
        cell = first->ModeID();
      m_process->RequestMasterMode(type, cell, true);
    }
    else
      CLog::Log(LOGERROR,
                "ActiveAE DSP Settings - %s - Change of audio stream type failed (type = %i)",
                "ActiveAE::CGUIDialogAudioDSPSettings::OnSettingChanged", type);
    // Reached after a failed change too, so the selected type is kept even when no mode could be
    // requested. Only a missing process leaves the settings untouched.
    CMediaSettings::Get().SetCurrentAudioSettings(audio);
  }
  else if (id == "audiodsp.main.modetype")
  {
    m_modeId = integer();
    if (!RefreshProcess(changed))
      return;
    // The table takes the new mode only if the process accepted the request, so a refused mode is
    // not remembered for this stream type.
    if (m_process->RequestMasterMode(m_streamType, m_modeId, false) &&
        ValidCell(m_streamType, m_baseType))
    {
      CAudioSettings audio = CMediaSettings::Get().GetCurrentAudioSettings();
      audio.masterProcess[m_streamType][m_baseType] = m_modeId;
      CMediaSettings::Get().SetCurrentAudioSettings(audio);
    }
  }
  else if (id == "audiodsp.main.volume")
  {
    m_volume = number();
    Playback()->setVolume(m_volume);
  }
  else if (id == "audiodsp.main.volumeamplification")
  {
    CVideoSettings video = CMediaSettings::Get().GetCurrentVideoSettings();
    video.volumeAmplification = number();
    CMediaSettings::Get().SetCurrentVideoSettings(video);
    // The player takes hundredths as a whole number: a slider value of 6 is passed on as 600.
    Playback()->setVolumeAmplification(static_cast<int>(video.volumeAmplification * 100));
  }
  else if (id == "audiodsp.postproc.delay")
  {
    CVideoSettings video = CMediaSettings::Get().GetCurrentVideoSettings();
    video.audioDelay = number();
    CMediaSettings::Get().SetCurrentVideoSettings(video);
    Playback()->setAVDelay(video.audioDelay);
  }
}

void CGUIDialogAudioDSPSettings::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingAction(setting);
  if (setting->GetId() == "audiodsp.main.makedefault")
    Save();
}

// Makes the current audio settings the default. The lock check and the question come before any
// change, and a database that does not open ends the method with the old defaults in place.
void CGUIDialogAudioDSPSettings::Save()
{
  if (g_passwordManager.MasterLockMode() != LockModeNone &&
      !g_passwordManager.CheckSettingLevelLock(3))
    return;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant(12376), CVariant(12377)))
    return;
  CActiveAEDSPDatabase db;
  if (!db.Open())
    return;
  db.EraseActiveDSPSettings();
  db.Close();
  CAudioSettings defaults = CMediaSettings::Get().GetCurrentAudioSettings();
  // The current settings hold the type of the stream now playing, which need not suit the next
  // one, so the default gets the automatic value instead.
  defaults.masterStreamType = AutomaticStreamType;
  CMediaSettings::Get().SetDefaultAudioSettings(defaults);
  CSettings::Get().Save();
}

// Gives rows that share ModeLabel their own text. Mode rows use the label stored by
// InitializeInfoPage; hook rows ask the add-on for its string. If the index is out of range or the
// add-on cannot be found, the general text of the label is used.
std::string CGUIDialogAudioDSPSettings::GetSettingLabelText(const CSetting* setting) const
{
  if (setting == nullptr || setting->GetLabel() != ModeLabel)
    return CGUIDialogSettingsManualBase::GetSettingLabelText(setting);
  const std::string& id = setting->GetId();
  const auto dsp = Dsp();
  if (const int index = IndexBehind(id, ModeCpuPrefix); index >= 0)
  {
    if (index < static_cast<int>(m_activeModes.size()) &&
        index < static_cast<int>(m_modeInfos.size()) && m_activeModes[static_cast<size_t>(index)] &&
        dsp->getAddon(m_activeModes[static_cast<size_t>(index)]->AddonID()))
      return m_modeInfos[static_cast<size_t>(index)].label;
  }
  else
  {
    int hook = IndexBehind(id, MasterMenuPrefix);
    if (hook < 0)
      hook = IndexBehind(id, ProcMenuPrefix);
    if (hook >= 0 && hook < static_cast<int>(m_menuHooks.size()))
    {
      const MenuHookEntry& entry = m_menuHooks[static_cast<size_t>(hook)];
      if (const auto addon = dsp->getAddon(entry.addonId))
        return dsp->getAddonString(*addon, entry.labelId);
    }
  }
  return GetLabelText(setting->GetLabel());
}

// Turns a stored entry back into the add-on's structures and calls it. False means that nothing
// was called, because the index fits no entry or the add-on is gone; -1 is a permitted argument
// for "no hook".
bool CGUIDialogAudioDSPSettings::RunMenuHook(int index)
{
  if (index < 0 || index >= static_cast<int>(m_menuHooks.size()))
    return false;
  const MenuHookEntry& entry = m_menuHooks[static_cast<size_t>(index)];
  const std::shared_ptr<CActiveAEDSPAddon> addon = Dsp()->getAddon(entry.addonId);
  if (!addon)
    return false;
  AEDSPMenuHook hook{};
  hook.hookId = entry.hookId;
  hook.labelId = entry.labelId;
  hook.category = entry.category;
  hook.modeNumber = entry.modeNumber;
  hook.flag = entry.needsPlayback ? 1 : 0;
  AEDSPMenuCallData data{};
  data.category = entry.category;
  // Categories 1 to 4 are tied to a stream: pre-processing, master mode, post-processing and
  // resampling. For the others, such as 5 for the misc page and 6 for the info page, the stream id
  // stays 0.
  if (entry.category >= 1 && entry.category <= 4 && m_streamId >= 0)
    data.streamId = static_cast<uint32_t>(m_streamId);
  addon->CallMenuHook(hook, data);
  return true;
}

// Tells whether a sub page would have any hook to offer; InitializeSettings passes the answer to
// that page's button. The test has to match the one in AddMenuHookButtons, or the button and the
// page would disagree.
bool CGUIDialogAudioDSPSettings::HasActiveMenuHooks(int category)
{
  const auto dsp = Dsp();
  if (!dsp->haveMenuHooks(category))
    return false;
  for (const auto& [addonId, addon] : dsp->getEnabledAddons())
  {
    std::vector<AEDSPMenuHook> hooks;
    if (!dsp->getMenuHooks(addonId, category, hooks))
      continue;
    // Hooks of category 5 count without regard to modes. The others count only while the mode they
    // belong to is active in the process, so without a process they are left out.
    for (const AEDSPMenuHook& hook : hooks)
      if (category == 5 || (m_process && m_process->IsHookModeActive(
                                             category, addonId, static_cast<int>(hook.modeNumber))))
        return true;
  }
  return false;
}

// Collects the hooks first and makes the buttons in a second pass. Call it once per category in a
// build, since a second call would pick up the entries of the first again.
void CGUIDialogAudioDSPSettings::AddMenuHookButtons(CSettingGroup* group, int category)
{
  const auto dsp = Dsp();
  for (const auto& [addonId, addon] : dsp->getEnabledAddons())
  {
    std::vector<AEDSPMenuHook> hooks;
    if (!dsp->getMenuHooks(addonId, category, hooks))
      continue;
    for (const AEDSPMenuHook& hook : hooks)
      if (category == 5 || (m_process && m_process->IsHookModeActive(
                                             category, addonId, static_cast<int>(hook.modeNumber))))
        m_menuHooks.push_back(MenuHookEntry{addonId, hook.hookId, hook.labelId, hook.category,
                                            hook.modeNumber, hook.flag != 0});
  }
  // Runs over the whole list because the number in the id must be the position in m_menuHooks.
  // With two master hooks at 0 and 1 and one post-processing hook at 2, the latter becomes
  // "audiodsp.proc.menu_2".
  for (size_t i = 0; i < m_menuHooks.size(); ++i)
    if (m_menuHooks[i].category == category && dsp->getAddon(m_menuHooks[i].addonId))
      AddActionButton(group, ProcMenuPrefix + std::to_string(i), ModeLabel);
}

// Builds the pages in a fixed order: stream state and mode lists, the main page, then the sub
// pages that fill m_menuHooks. A category or group that cannot be created is logged and ends the
// build, leaving the pages made so far.
void CGUIDialogAudioDSPSettings::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();

  CSettingCategory* main = AddCategory(MainCategory);
  if (main == nullptr)
  {
    LogCategory(MainCategory);
    return;
  }
  CSettingGroup* modeGroup = AddGroup(main);
  if (modeGroup == nullptr)
  {
    LogGroup("groupAudioModeSel");
    return;
  }
  CSettingGroup* volumeGroup = AddGroup(main);
  if (volumeGroup == nullptr)
  {
    LogGroup("groupAudioVolumeSel");
    return;
  }
  CSettingGroup* subMenuGroup = AddGroup(main);
  if (subMenuGroup == nullptr)
  {
    LogGroup("groupAudioSubmenuSel");
    return;
  }
  CSettingGroup* defaultGroup = AddGroup(main);
  if (defaultGroup == nullptr)
  {
    LogGroup("groupSaveAsDefault");
    return;
  }

  const auto playback = Playback();
  const auto dsp = Dsp();
  const bool usePopup = playback->skinHasFile("DialogSlider.xml");
  // Without a player the list stays empty, which leaves out the amplification and delay sliders.
  m_audioCaps.clear();
  if (playback->hasPlayer())
    m_audioCaps = playback->getAudioCapabilities();

  // Done here without RefreshProcess, because that would close the dialog at once, even while it
  // is still opening.
  m_streamId = dsp->getActiveStreamId();
  m_process = m_streamId >= 0 ? dsp->getProcess(m_streamId) : nullptr;
  if (m_streamId < 0 || !m_process)
  {
    // The later categories are not built in this case, so an index kept from an earlier build
    // could point past the end.
    m_iCategory = FindCategoryIndex(MainCategory);
    m_process.reset();
    if (!m_opening)
      Close(true);
    return;
  }

  m_streamType = m_process->StreamType();
  // With no active master mode the earlier base type is kept.
  if (const std::shared_ptr<CActiveAEDSPMode> master = m_process->ActiveMasterMode())
    m_baseType = master->BaseType();

  int typesWithModes = 0;
  for (int type = 0; type < StreamTypes; ++type)
  {
    // All lists are emptied, including any beyond the real types, so no mode of an earlier process
    // survives the rebuild.
    m_masterModes[static_cast<size_t>(type)].clear();
    if (type < AutomaticStreamType)
      m_process->CollectMasterModesFor(type, m_masterModes[static_cast<size_t>(type)]);
    if (!m_masterModes[static_cast<size_t>(type)].empty())
      ++typesWithModes;
  }
  // An unknown type yields a shared empty list, so callers can loop over the result or ask its
  // size without a range check.
  const auto modesOf = [this](int type) -> const std::vector<std::shared_ptr<CActiveAEDSPMode>>& {
    static const std::vector<std::shared_ptr<CActiveAEDSPMode>> none;
    return type >= 0 && type < StreamTypes ? m_masterModes[static_cast<size_t>(type)] : none;
  };

  const CAudioSettings audio = CMediaSettings::Get().GetCurrentAudioSettings();
  if (typesWithModes >= 1)
  {
    // Indexed by stream type. The loop below sets the display order, in which type 6 (15007) comes
    // before type 5 (15006).
    static const int labels[] = {15004, 249, 157, 15016, 15005, 15006, 15007};
    TranslatableIntegerSettingOptions entries;
    for (int type : {0, 1, 2, 3, 4, 6, 5})
      if (modesOf(type).size() >= 2)
        entries.emplace_back(labels[type], type);
    // The pass-through mode belongs to several types, so a choice between
    // types exists only where two of them offer a choice of modes.
    if (entries.size() >= 2 && modesOf(m_streamType).size() >= 2)
      entries.insert(entries.begin(), {14061, AutomaticStreamType});
    AddEntrySpinner(modeGroup, "audiodsp.main.streamtype", 15021, audio.masterStreamTypeSel,
                    entries);
  }

  bool masterSettings = false;
  // FillMasterModeOptions hands this list to the spinner, so it has to be complete before the
  // spinner is added.
  m_modeOptions.clear();
  for (const std::shared_ptr<CActiveAEDSPMode>& mode : modesOf(m_streamType))
  {
    if (!mode)
      continue;
    const int modeId = mode->ModeID();
    // The pass-through mode and ids from ModeIdStereoUpmix upwards take their name from the
    // program's own strings. The remaining modes are named by their add-on and are left out when
    // it cannot be found.
    if (modeId == CActiveAEDSPMode::ModeIdPassover || modeId >= CActiveAEDSPMode::ModeIdStereoUpmix)
    {
      m_modeOptions.emplace_back(Localized(mode->ModeName()), modeId);
      continue;
    }
    const std::shared_ptr<CActiveAEDSPAddon> addon = dsp->getAddon(mode->AddonID());
    if (!addon)
      continue;
    m_modeOptions.emplace_back(dsp->getAddonString(*addon, static_cast<uint32_t>(mode->ModeName())),
                               modeId);
    if (mode->HasSettingsDialogs())
      masterSettings = true;
  }

  // The stored choice for this stream and base type, or -1 when the pair lies outside the table.
  m_modeId = ValidCell(m_streamType, m_baseType) ? audio.masterProcess[m_streamType][m_baseType]
                                                 : -1;
  AddFillerSpinner(modeGroup, "audiodsp.main.modetype", 15022, m_modeId, FillMasterModeOptions);

  m_volume = playback->getVolume();
  // While the window WindowDialogAudioOsdSettings is active, this dialog shows no volume slider of
  // its own.
  if (!CGUIWindowManager::GetInstance().IsWindowActive(WindowDialogAudioOsdSettings))
    SetSliderFormatter(AddNumberSlider(volumeGroup, "audiodsp.main.volume", 13376, m_volume, 14054,
                                       0.0f, 0.01f, 1.0f),
                       FormatVolumeAsDecibel);
  if (PlayerSupportsAudioCapability(2))
    AddNumberSlider(volumeGroup, "audiodsp.main.volumeamplification", 660,
                    CMediaSettings::Get().GetCurrentVideoSettings().volumeAmplification, 14054,
                    0.0f, 1.0f, 60.0f);

  AddActionButton(subMenuGroup, "audiodsp.main.menumaster", 15025, masterSettings);
  AddActionButton(subMenuGroup, "audiodsp.main.menupostproc", 15026,
                  HasActiveMenuHooks(3) || PlayerSupportsAudioCapability(1));
  AddActionButton(subMenuGroup, "audiodsp.main.menuresample", 15033, HasActiveMenuHooks(4));
  AddActionButton(subMenuGroup, "audiodsp.main.menupreproc", 15039, HasActiveMenuHooks(1));
  AddActionButton(subMenuGroup, "audiodsp.main.menumisc", 15034, HasActiveMenuHooks(5));
  AddActionButton(subMenuGroup, "audiodsp.main.menuinfo", 15027);
  AddActionButton(defaultGroup, "audiodsp.main.makedefault", 12376);

  // Positions start again at 0 for this build, so this has to happen before the first hook is
  // added and not again afterwards.
  m_menuHooks.clear();

  CSettingCategory* master = AddCategory(MasterCategory);
  if (master == nullptr)
  {
    LogCategory(MasterCategory);
    return;
  }
  CSettingGroup* masterGroup = AddGroup(master);
  if (masterGroup == nullptr)
  {
    LogGroup("groupMasterMode");
    return;
  }
  for (const std::shared_ptr<CActiveAEDSPMode>& mode : modesOf(m_streamType))
  {
    if (!mode || !mode->HasSettingsDialogs() || !dsp->getAddon(mode->AddonID()))
      continue;
    std::vector<AEDSPMenuHook> hooks;
    dsp->getMenuHooks(mode->AddonID(), 2, hooks);
    for (const AEDSPMenuHook& hook : hooks)
    {
      // An add-on reports the hooks of all its modes in this category; the mode number picks the
      // one for this mode. The break below limits a mode to one button.
      if (static_cast<int>(hook.modeNumber) != mode->AddonModeNumber())
        continue;
      m_menuHooks.push_back(MenuHookEntry{mode->AddonID(), hook.hookId, hook.labelId, hook.category,
                                          hook.modeNumber, hook.flag != 0});
      // The entry was just appended, so its position is the size less one.
      AddActionButton(masterGroup, MasterMenuPrefix + std::to_string(m_menuHooks.size() - 1),
                      ModeLabel);
      break;
    }
  }

  CSettingCategory* post = AddCategory(PostCategory);
  if (post == nullptr)
  {
    LogCategory(PostCategory);
    return;
  }
  CSettingGroup* internal = AddGroup(post);
  if (internal == nullptr)
  {
    LogGroup("groupInternal");
    return;
  }
  CSettingGroup* addonGroup = AddGroup(post);
  if (addonGroup == nullptr)
  {
    LogGroup("groupAddon");
    return;
  }
  if (PlayerSupportsAudioCapability(1))
  {
    // The slider is symmetrical around 0: a range of 10 runs from -10 to 10 in steps of 0.025.
    const float range = CAdvancedSettings::GetInstance().videoAudioDelayRange;
    SetSliderFormatter(AddNumberSlider(internal, "audiodsp.postproc.delay", 297,
                                       CMediaSettings::Get().GetCurrentVideoSettings().audioDelay,
                                       0, -range, 0.025f, range, 297, usePopup),
                       FormatDelay);
  }
  AddMenuHookButtons(addonGroup, 3);

  // These three pages differ only in their id and hook category, so one loop builds them.
  const struct
  {
    const char* id;
    int category;
  } hookPages[] = {{ResampleCategory, 4}, {PreCategory, 1}, {MiscCategory, 5}};
  for (const auto& page : hookPages)
  {
    CSettingCategory* category = AddCategory(page.id);
    if (category == nullptr)
    {
      LogCategory(page.id);
      return;
    }
    CSettingGroup* group = AddGroup(category);
    if (group == nullptr)
    {
      LogGroup("group");
      return;
    }
    AddMenuHookButtons(group, page.category);
  }

  InitializeInfoPage();
}

// Builds the page of stream formats, processor load and active modes. It uses m_process unchecked;
// InitializeSettings calls it only after making sure there is one. False means that a group or the
// category could not be created.
bool CGUIDialogAudioDSPSettings::InitializeInfoPage()
{
  CSettingCategory* info = AddCategory(InfoCategory);
  if (info == nullptr)
  {
    LogCategory(InfoCategory);
    return false;
  }
  const auto group = [this, info](int label) {
    CSettingGroup* created = AddGroup(info, label);
    if (created == nullptr)
      CLog::Log(LOGERROR, "CGUIDialogAudioDSPSettings: unable to setup settings group for '%s'",
                Localized(label).c_str());
    return created;
  };

  m_activeModes.clear();
  m_process->CollectActiveModes(m_activeModes);
  // One entry per active mode, made before any row. The number in a row's id reaches both lists,
  // so they must keep the same length and order.
  m_modeInfos.assign(m_activeModes.size(), ModeInfoEntry());

  const AEAudioFormat input = m_process->InputFormat();
  CSettingGroup* inputGroup = group(15089);
  if (inputGroup == nullptr)
    return false;
  m_inputChannels = CLocalizedFormat::Format("%i",
                                             {static_cast<int64_t>(input.m_channelLayout.Count())});
  AddInfoLabelButton(inputGroup, "audiodsp.info.inputchannels", 21444, m_inputChannels);
  m_inputChannelNames = m_process->InputLayoutText();
  AddInfoLabelButton(inputGroup, "audiodsp.info.inputchannelnames", 15091, m_inputChannelNames);
  m_inputSampleRate = CLocalizedFormat::Format("%i Hz", {static_cast<int64_t>(input.m_sampleRate)});
  AddInfoLabelButton(inputGroup, "audiodsp.info.inputsamplerate", 613, m_inputSampleRate);

  CSettingGroup* outputGroup = group(15090);
  if (outputGroup == nullptr)
    return false;
  m_outputChannels = CLocalizedFormat::Format(
      "%i", {static_cast<int64_t>(m_process->OutputChannelLayout().Count())});
  AddInfoLabelButton(outputGroup, "audiodsp.info.outputchannels", 21444, m_outputChannels);
  m_outputChannelNames = m_process->OutputLayoutText();
  AddInfoLabelButton(outputGroup, "audiodsp.info.outputchannelnames", 15091, m_outputChannelNames);
  m_outputSampleRate = CLocalizedFormat::Format(
      "%i Hz", {static_cast<int64_t>(m_process->OutputSampleRate())});
  AddInfoLabelButton(outputGroup, "audiodsp.info.outputsamplerate", 613, m_outputSampleRate);

  CSettingGroup* cpuGroup = group(15081);
  if (cpuGroup == nullptr)
    return false;
  m_cpuUsage = Percent(m_process->CPUUsage());
  AddInfoLabelButton(cpuGroup, "audiodsp.info.cpuusage", 15092, m_cpuUsage);

  const auto dsp = Dsp();
  // The group that took the latest row. A mode of a type not listed below joins it, which is the
  // processor load group until a stage group has been made.
  CSettingGroup* last = cpuGroup;
  CSettingGroup* preGroup = nullptr;
  CSettingGroup* postGroup = nullptr;
  for (size_t i = 0; i < m_activeModes.size(); ++i)
  {
    const std::shared_ptr<CActiveAEDSPMode>& mode = m_activeModes[i];
    const std::shared_ptr<CActiveAEDSPAddon> addon = mode ? dsp->getAddon(mode->AddonID())
                                                          : nullptr;
    // The mode gets no row, but i still counts on, so the numbers of later rows keep matching
    // their list positions.
    if (!addon)
      continue;
    const std::string modeName = dsp->getAddonString(*addon,
                                                     static_cast<uint32_t>(mode->ModeName()));
    std::string label;
    switch (mode->ModeType())
    {
      // Resampling rows are labelled with a sample rate instead of the mode's name: the processing
      // rate on input, the output rate further down.
      case AE_DSP_MODE_TYPE_INPUT_RESAMPLE:
        last = AddGroup(info, 15087, true);
        label = CLocalizedFormat::Format(15082,
                                         {static_cast<int64_t>(m_process->ProcessSampleRate())});
        break;
      case AE_DSP_MODE_TYPE_PRE_PROCESS:
        // Pre-processing modes share one group, made when the first turns up, and post-processing
        // modes do the same. The other listed types get a group for each mode.
        if (preGroup == nullptr)
          preGroup = AddGroup(info, 15085, true);
        last = preGroup;
        label = modeName;
        break;
      case AE_DSP_MODE_TYPE_MASTER_PROCESS:
        last = AddGroup(info, 15084, true);
        label = modeName;
        break;
      case AE_DSP_MODE_TYPE_POST_PROCESS:
        if (postGroup == nullptr)
          postGroup = AddGroup(info, 15086, true);
        last = postGroup;
        label = modeName;
        break;
      case AE_DSP_MODE_TYPE_OUTPUT_RESAMPLE:
        last = AddGroup(info, 15088, true);
        label = CLocalizedFormat::Format(15083,
                                         {static_cast<int64_t>(m_process->OutputSampleRate())});
        break;
      default:
        label = modeName + " - " + addon->GetFriendlyName();
        break;
    }

    ModeInfoEntry& entry = m_modeInfos[i];
    entry.cpuUsage = Percent(mode->CPUUsage());
    std::vector<AEDSPMenuHook> hooks;
    dsp->getMenuHooks(mode->AddonID(), 6, hooks);
    for (const AEDSPMenuHook& hook : hooks)
    {
      if (static_cast<int>(hook.modeNumber) != mode->AddonModeNumber())
        continue;
      m_menuHooks.push_back(MenuHookEntry{mode->AddonID(), hook.hookId, hook.labelId, hook.category,
                                          hook.modeNumber, hook.flag != 0});
      // Links the row to the entry just added; OnMessage follows it when the row is clicked. The
      // dots added to the label show that the row opens something.
      entry.menuHookIndex = static_cast<int>(m_menuHooks.size()) - 1;
      label += " ...";
      break;
    }
    // The row itself carries only the general ModeLabel, so GetSettingLabelText depends on this
    // copy for the visible text.
    entry.label = label;
    AddInfoLabelButton(last, ModeCpuPrefix + std::to_string(i), ModeLabel, entry.cpuUsage);
  }
  return true;
}

void CGUIDialogAudioDSPSettings::FillMasterModeOptions(const CSetting* /*setting*/,
                                                       IntegerSettingOptions& list, int& current,
                                                       void* data)
{
  // A void pointer has to be cast back to the type it was made from, here the base class; the
  // dynamic cast then finds the dialog or yields null.
  const auto* dialog = dynamic_cast<const CGUIDialogAudioDSPSettings*>(
      static_cast<CGUIDialogSettingsManualBase*>(data));
  if (dialog != nullptr)
    list = dialog->m_modeOptions;
  // The spinner needs something to show, so an empty list gets a single entry of value -1, and
  // current is set to match it. With modes in the list, current is left as it came.
  if (list.empty())
  {
    list.emplace_back(Localized(231), -1);
    current = -1;
  }
}

// Shows the linear 0 to 1 volume on a scale of 60 dB: 1.0 gives 0, 0.75 gives -15 and 0 gives -60.
std::string CGUIDialogAudioDSPSettings::FormatVolumeAsDecibel(const CSettingControlSlider* control,
                                                              const CVariant& value,
                                                              const CVariant& /*minimum*/,
                                                              const CVariant& /*step*/,
                                                              const CVariant& /*maximum*/)
{
  if (control == nullptr || value.type() != CVariant::VariantTypeDouble)
    return "";
  std::string format = control->GetFormatString();
  // A text id given to the control takes precedence over its plain format string.
  if (control->GetFormatLabel() > -1)
    format = Localized(control->GetFormatLabel());
  return CLocalizedFormat::Format(format, {(value.asDouble() - 1.0) * 60.0});
}

std::string CGUIDialogAudioDSPSettings::FormatDelay(const CSettingControlSlider* /*control*/,
                                                    const CVariant& value,
                                                    const CVariant& /*minimum*/,
                                                    const CVariant& step,
                                                    const CVariant& /*maximum*/)
{
  if (value.type() != CVariant::VariantTypeDouble)
    return "";
  const double v = value.asDouble();
  // Values less than half a step from 0 are shown as no delay; with a step of 0.025 that is below
  // 0.0125. Repeated steps can leave a tiny remainder in a double, which a comparison with exactly
  // 0 would miss.
  if (std::fabs(v) < 0.5 * step.asDouble())
    return CLocalizedFormat::Format(22003, {0.0});
  // The sign is expressed by the choice of text, so the number is passed without it: -0.1 uses
  // 22004 with 0.1, and 0.1 uses 22005.
  if (v < 0)
    return CLocalizedFormat::Format(22004, {std::fabs(v)});
  return CLocalizedFormat::Format(22005, {v});
}

} // namespace ActiveAE
