#include "application/BuiltinWindows.h"
#include "addons/windows/GUIDialogAddonInfo.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "addons/windows/GUIWindowAddonBrowser.h"

#include "application/GUIWindowScreensaverDim.h"
#include "application/GUIWindowSettingsScreenCalibration.h"
#include "application/TestPatternWindow.h"
#include "audio/dsp/windows/GUIDialogAudioDSPManager.h"
#include "audio/dsp/windows/GUIDialogAudioDSPSettings.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/GUIDialogButtonMenu.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogFavourites.h"
#include "dialogs/GUIDialogGamepad.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogKeyboardGeneric.h"
#include "dialogs/GUIDialogMediaSource.h"
#include "dialogs/GUIDialogMuteBug.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogPlayEject.h"
#include "dialogs/GUIDialogPlayerControls.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSeekBar.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogSlider.h"
#include "dialogs/GUIDialogSubMenu.h"
#include "dialogs/GUIDialogTextViewer.h"
#include "dialogs/GUIDialogVolumeBar.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/library/GUIDialogMediaFilter.h"
#include "dialogs/library/GUIDialogSmartPlaylistEditor.h"
#include "dialogs/library/GUIDialogSmartPlaylistRule.h"
#include "eventlog/GUIWindowEventLog.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "music/windows/GUIDialogMusicInfo.h"
#include "music/windows/GUIDialogSongInfo.h"
#include "music/windows/GUIWindowMusicNav.h"
#include "music/windows/GUIWindowMusicPlaylist.h"
#include "music/windows/GUIWindowMusicPlaylistEditor.h"
#include "music/windows/GUIWindowVisualisation.h"
#include "network/dialogs/GUIDialogNetworkSetup.h"
#include "peripherals/dialogs/GUIDialogPeripheralSettings.h"
#include "pictures/windows/GUIDialogPictureInfo.h"
#include "pictures/windows/GUIWindowPictures.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "pvr/windows/GUIDialogPVRChannelManager.h"
#include "pvr/windows/GUIDialogPVRChannelsOSD.h"
#include "pvr/windows/GUIDialogPVRGroupManager.h"
#include "pvr/windows/GUIDialogPVRGuideInfo.h"
#include "pvr/windows/GUIDialogPVRGuideOSD.h"
#include "pvr/windows/GUIDialogPVRGuideSearch.h"
#include "pvr/windows/GUIDialogPVRRadioRDSInfo.h"
#include "pvr/windows/GUIDialogPVRRecordingInfo.h"
#include "pvr/windows/GUIDialogPVRTimerSettings.h"
#include "pvr/windows/GUIWindowPVRChannels.h"
#include "pvr/windows/GUIWindowPVRGuide.h"
#include "pvr/windows/GUIWindowPVRRecordings.h"
#include "pvr/windows/GUIWindowPVRSearch.h"
#include "pvr/windows/GUIWindowPVRTimers.h"
#include "settings/windows/GUIDialogContentSettings.h"
#include "settings/windows/GUIDialogLockSettings.h"
#include "settings/windows/GUIDialogProfileSettings.h"
#include "settings/windows/GUIWindowSettingsCategory.h"
#include "settings/windows/GUIWindowSettingsProfile.h"
#include "video/windows/GUIDialogAudioSubtitleSettings.h"
#include "video/windows/GUIDialogSubtitles.h"
#include "video/windows/GUIDialogTeletext.h"
#include "video/windows/GUIDialogVideoBookmarks.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/GUIDialogVideoOSD.h"
#include "video/windows/GUIDialogVideoSettings.h"
#include "video/windows/GUIWindowFullScreen.h"
#include "video/windows/GUIWindowVideoNav.h"
#include "video/windows/GUIWindowVideoPlaylist.h"
#include "windows/GUIWindowDebugInfo.h"
#include "windows/GUIWindowFileManager.h"
#include "windows/GUIWindowHome.h"
#include "windows/GUIWindowLoginScreen.h"
#include "windows/GUIWindowPointer.h"
#include "windows/GUIWindowPrograms.h"
#include "windows/GUIWindowScreensaver.h"
#include "windows/GUIWindowSplash.h"
#include "windows/GUIWindowStartup.h"
#include "windows/GUIWindowSystemInfo.h"
#include "windows/GUIWindowWeather.h"

namespace
{

// The deletion order of the shut-down; the settings category window
// (WindowSettingsMyPictures) stands twice.
constexpr int DestroyOrder[] = {WindowStartupSplash,
                                WindowMusicPlaylist,
                                WindowMusicPlaylistEditor,
                                WindowMusicFiles,
                                WindowMusicLibrary,
                                WindowDialogMusicInfo,
                                WindowDialogVideoInfo,
                                WindowVideoFiles,
                                WindowVideoPlaylist,
                                WindowVideoLibrary,
                                WindowFileManager,
                                WindowDialogYesNo,
                                WindowDialogProgress,
                                WindowDialogNumeric,
                                WindowDialogGamepad,
                                WindowDialogSubMenu,
                                WindowDialogShutdownMenu,
                                WindowDialogContextMenu,
                                WindowDialogPlayerControls,
                                WindowMusicOsd,
                                WindowDialogVisPresetList,
                                WindowDialogSelect,
                                WindowDialogOk,
                                WindowDialogKeyboard,
                                WindowFullScreenVideo,
                                WindowDialogProfileSettings,
                                WindowDialogLockSettings,
                                WindowDialogNetworkSetup,
                                WindowDialogMediaSource,
                                WindowDialogVideoOsdSettings,
                                WindowDialogAudioOsdSettings,
                                WindowDialogVideoBookmarks,
                                WindowDialogContentSettings,
                                WindowDialogFavourites,
                                WindowDialogSongInfo,
                                WindowDialogSmartPlaylistEditor,
                                WindowDialogSmartPlaylistRule,
                                WindowDialogBusy,
                                WindowDialogPictureInfo,
                                WindowDialogAddonInfo,
                                WindowDialogAddonSettings,
                                WindowDialogAccessPoints,
                                WindowDialogSlider,
                                WindowDialogMediaFilter,
                                WindowDialogSubtitles,
                                WindowTvChannels,
                                WindowTvRecordings,
                                WindowTvGuide,
                                WindowTvTimers,
                                WindowTvSearch,
                                WindowRadioChannels,
                                WindowRadioRecordings,
                                WindowRadioGuide,
                                WindowRadioTimers,
                                WindowRadioSearch,
                                WindowDialogPvrGuideInfo,
                                WindowDialogPvrRecordingInfo,
                                WindowDialogPvrTimerSetting,
                                WindowDialogPvrGroupManager,
                                WindowDialogPvrChannelManager,
                                WindowDialogPvrGuideSearch,
                                WindowDialogPvrChannelScan,
                                WindowDialogPvrRadioRdsInfo,
                                WindowDialogPvrUpdateProgress,
                                WindowDialogPvrOsdChannels,
                                WindowDialogPvrOsdGuide,
                                WindowDialogOsdTeletext,
                                WindowDialogAudioDspManager,
                                WindowDialogAudioDspOsdSettings,
                                WindowDialogTextViewer,
                                WindowDialogPlayEject,
                                WindowStartup,
                                WindowLoginScreen,
                                WindowVisualisation,
                                WindowSettings,
                                WindowProfiles,
                                WindowSettingsMyPictures,
                                WindowTestPattern,
                                WindowScreenCalibration,
                                WindowSystemInfo,
                                WindowScreensaver,
                                WindowVideoOsd,
                                WindowSlideshow,
                                WindowAddonBrowser,
                                WindowSkinSettings,
                                WindowHome,
                                WindowPrograms,
                                WindowPictures,
                                WindowWeather,
                                WindowSettingsMyPictures,
                                WindowEventLog};

CGUIWindow* PlainWindow(int id, const char* file, CGUIWindow::LOAD_TYPE type)
{
  auto* window = new CGUIWindow(id, file);
  window->SetLoadType(type);
  return window;
}

} // namespace

namespace BuiltinWindows
{

void Create(CGUIWindowManager& manager)
{
  manager.Add(new CGUIWindowHome());
  manager.Add(new CTestPatternWindow());
  manager.Add(new CGUIWindowSettingsScreenCalibration());
  manager.Add(new CGUIWindowScreensaverDim());
  manager.Add(PlainWindow(WindowSkinSettings, "SkinSettings.xml", CGUIWindow::LOAD_EVERY_TIME));
  manager.Add(PlainWindow(WindowSettings, "Settings.xml", CGUIWindow::KEEP_IN_MEMORY));
  manager.Add(new CGUIWindowSettingsCategory());
  manager.Add(new CGUIWindowSettingsProfile());
  manager.Add(new CGUIDialogLockSettings());
  manager.Add(new CGUIDialogProfileSettings());
  manager.Add(new PERIPHERALS::CGUIDialogPeripheralSettings());
  manager.Add(new CGUIWindowVisualisation());
  manager.Add(new CGUIDialogOK());
  manager.Add(new CGUIDialogYesNo());
  manager.Add(new CGUIDialogPlayEject());
  manager.Add(new CGUIDialogProgress());
  manager.Add(new CGUIDialogExtendedProgressBar());
  manager.Add(new CGUIDialogBusy());
  manager.Add(new CGUIDialogKaiToast());
  manager.Add(new CGUIDialogSelect());
  manager.Add(new CGUIDialogSeekBar());
  manager.Add(new CGUIDialogSlider());
  manager.Add(new CGUIDialogVolumeBar());
  manager.Add(new CGUIDialogMuteBug());
  manager.Add(new CGUIDialogPlayerControls());
  manager.Add(new CGUIDialogSubMenu(WindowDialogSubMenu, "DialogSubMenu.xml"));
  manager.Add(new CGUIDialogButtonMenu(WindowDialogShutdownMenu, "DialogButtonMenu.xml"));
  manager.Add(new CGUIDialogTextViewer());
  manager.Add(new CGUIDialogNumeric());
  manager.Add(new CGUIDialogGamepad());
  manager.Add(new CGUIDialogKeyboardGeneric());
  manager.Add(new CGUIWindowFullScreen());
  manager.Add(new CGUIDialogVideoOSD());
  manager.Add(new CGUIDialogContextMenu());
  manager.Add(new CGUIDialogMediaSource());
  manager.Add(new CGUIDialogNetworkSetup());
  manager.Add(new CGUIDialogFavourites());
  manager.Add(new CGUIDialogVideoBookmarks());
  manager.Add(new CGUIDialogTeletext());
  manager.Add(new CGUIDialogVideoSettings());
  manager.Add(new CGUIDialogAudioSubtitleSettings());
  manager.Add(new CGUIDialogSubtitles());
  manager.Add(new CGUIWindowPrograms());
  manager.Add(new CGUIWindowAddonBrowser());
  manager.Add(new CGUIWindowEventLog());
  manager.Add(new CGUIDialogAddonSettings());
  manager.Add(new CGUIDialogAddonInfo());
  manager.Add(new CGUIWindowVideoNav());
  manager.Add(new CGUIWindowMusicNav());
  manager.Add(new CGUIWindowMusicPlayList());
  manager.Add(new CGUIWindowMusicPlaylistEditor());
  manager.Add(new CGUIWindowVideoPlaylist());
  manager.Add(new CGUIDialogSmartPlaylistEditor());
  manager.Add(new CGUIDialogSmartPlaylistRule());
  manager.Add(new CGUIDialogMediaFilter());
  manager.Add(new CGUIWindowLoginScreen());
  manager.Add(new CGUIWindowWeather());
  manager.Add(new CGUIWindowScreensaver());
  manager.Add(new CGUIWindowPointer());
  manager.Add(new CGUIWindowSplash());
  manager.Add(new CGUIWindowStartup());
  manager.Add(new CGUIWindowDebugInfo());
  manager.Add(new CGUIWindowPictures());
  manager.Add(new CGUIWindowSlideShow());
  manager.Add(new CGUIDialogPictureInfo());
  manager.Add(new CGUIWindowFileManager());
  manager.Add(new CGUIWindowSystemInfo());
  manager.Add(new CGUIDialogContentSettings());
  manager.Add(new ActiveAE::CGUIDialogAudioDSPManager());
  manager.Add(new ActiveAE::CGUIDialogAudioDSPSettings());
  manager.Add(new CGUIDialogVideoInfo());
  manager.Add(new CGUIDialogMusicInfo());
  manager.Add(new CGUIDialogSongInfo());
  manager.Add(new CGUIDialogMusicOSD());
  manager.Add(new CGUIDialogVisualisationPresetList());
  manager.Add(new PVR::CGUIWindowPVRChannels(false));
  manager.Add(new PVR::CGUIWindowPVRChannels(true));
  manager.Add(new PVR::CGUIWindowPVRGuide(false));
  manager.Add(new PVR::CGUIWindowPVRGuide(true));
  manager.Add(new PVR::CGUIDialogPVRChannelsOSD());
  manager.Add(new PVR::CGUIDialogPVRGuideOSD());
  manager.Add(new PVR::CGUIDialogPVRRadioRDSInfo());
  manager.Add(new PVR::CGUIDialogPVRTimerSettings());
  manager.Add(new PVR::CGUIWindowPVRTimers(false));
  manager.Add(new PVR::CGUIWindowPVRTimers(true));
  manager.Add(new PVR::CGUIWindowPVRRecordings(false));
  manager.Add(new PVR::CGUIWindowPVRRecordings(true));
  manager.Add(new PVR::CGUIDialogPVRGroupManager());
  manager.Add(new PVR::CGUIDialogPVRChannelManager());
  manager.Add(new PVR::CGUIWindowPVRSearch(false));
  manager.Add(new PVR::CGUIWindowPVRSearch(true));
  manager.Add(new PVR::CGUIDialogPVRGuideSearch());
  manager.Add(new PVR::CGUIDialogPVRGuideInfo());
  manager.Add(new PVR::CGUIDialogPVRRecordingInfo());
}

void Destroy(CGUIWindowManager& manager)
{
  for (int id : DestroyOrder)
    manager.Delete(id);
}

} // namespace BuiltinWindows
