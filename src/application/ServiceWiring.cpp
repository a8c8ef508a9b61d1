// The program's wiring: every library's Wire function, in the layer order
// of the top CMakeLists.txt, fills the slots of the service tables of the
// libraries below it (core/ServiceStore.h). A slot no library fills keeps
// its empty behaviour until its subsystem exists. Tests install their own
// tables (testsupport/ScopedServices.h).

#include "application/ServiceWiring.h"

#include "addons/AddonsWiring.h"
#include "addons/binary/BinaryAddonsWiring.h"
#include "addons/binary/gui/BinaryAddonsGUIWiring.h"
#include "addons/binary/kinds/BinaryAddonKindsWiring.h"
#include "addons/kinds/AddonKindsWiring.h"
#include "addons/repository/AddonRepositoryWiring.h"
#include "addons/scrapers/ScrapersWiring.h"
#include "addons/windows/AddonWindowsWiring.h"
#include "application/ApplicationWiring.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/dsp/windows/AudioDSPWindowsWiring.h"
#include "audio/engine/AudioEngineWiring.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/library/LibraryDialogsWiring.h"
#include "eventlog/EventLogWiring.h"
#include "filesystem/FileSystemWiring.h"
#include "filesystem/protocols/ProtocolsWiring.h"
#include "filesystem/util/FileSystemUtilWiring.h"
#include "gui/GuiWiring.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/engine/GuiEngineWiring.h"
#include "gui/info/GuiInfoWiring.h"
#include "gui/windows/lib/WindowsLibWiring.h"
#include "input/manager/InputManagerWiring.h"
#include "jobs/services/JobServicesWiring.h"
#include "music/MusicWiring.h"
#include "music/cdrip/CdRipWiring.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/scanner/MusicScannerWiring.h"
#include "music/tags/MusicTagsWiring.h"
#include "music/windows/MusicInfoWiring.h"
#include "music/windows/MusicViewStatesWiring.h"
#include "network/NetworkWiring.h"
#include "network/airplay/NetworkAirPlayWiring.h"
#include "network/dialogs/NetworkDialogsWiring.h"
#include "network/eventserver/NetworkEventServerWiring.h"
#include "network/jsonrpc/NetworkJsonRpcWiring.h"
#include "network/services/NetworkServicesWiring.h"
#include "network/upnp/UPnPClientWiring.h"
#include "network/upnp/UPnPWiring.h"
#include "network/upnp/player/UPnPPlayerWiring.h"
#include "network/upnp/renderer/UPnPRendererWiring.h"
#include "network/upnp/server/UPnPServerWiring.h"
#include "network/wakeonaccess/WakeOnAccessWiring.h"
#include "network/zeroconf/ZeroconfWiring.h"
#include "peripherals/PeripheralsWiring.h"
#include "pictures/PictureInfoWiring.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/windows/PicturesWindowsWiring.h"
#include "platform/win32/PlatformWiring.h"
#include "player/core/PlayerCoreWiring.h"
#include "player/streams/codecs/CodecsWiring.h"
#include "player/streams/demuxers/vobsub/VobsubWiring.h"
#include "player/streams/inputs/InputStreamWiring.h"
#include "player/subtitles/SubtitlesWiring.h"
#include "player/video/VideoRenderWiring.h"
#include "player/videoplayer/VideoPlayerWiring.h"
#include "playlists/PlaylistsWiring.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "profiles/ProfilesWiring.h"
#include "pvr/PVRWiring.h"
#include "pvr/windows/PVRWindowsWiring.h"
#include "rendering/gui/GuiRenderingWiring.h"
#include "scripting/ScriptingWiring.h"
#include "scripting/bindings/BindingsWiring.h"
#include "settings/SettingsWiring.h"
#include "settings/windows/SettingsWindowsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/jobs/VideoJobsWiring.h"
#include "video/scanner/VideoScannerWiring.h"
#include "video/teletext/TeletextWiring.h"
#include "video/thumbs/VideoThumbsWiring.h"
#include "video/windows/VideoInfoWiring.h"
#include "video/windows/VideoViewStatesWiring.h"
#include "windows/WindowsWiring.h"

#include <mutex>

// The calls run one after another on the calling thread, so a Wire function can count on those
// above it having returned and on nothing from those below. A library added to the program needs
// both its include and a call at its layer's place; with the include alone the program still
// builds, but that library's Wire function does not run from here.
void WireServices()
{
  // A function-local static with a constant initialiser: the flag is ready at the first call,
  // whatever order the program's static objects are made in, and it is shared by all callers.
  static std::once_flag once;
  // Threads that arrive while the first call is still at work wait here until it has finished, so
  // none of them goes on with half the steps done. A Wire function must not call WireServices
  // itself, since the inner call would wait for the outer one. An exception leaves the flag unset:
  // if WireSettings threw, the five calls before it would already have run, and the next
  // WireServices would start again at WireNetwork.
  std::call_once(once, [] {
    // No step hands a result back to this list. One that throws skips all the steps after it.
    WireNetwork();
    WireFileSystem();
    WireProtocols();
    WireFileSystemUtil();
    WireJobServices();
    WireSettings();
    WirePlaylists();
    WireAudioEngine();
    WireAddons();
    WireVideo();
    WireMusic();
    WireMusicTags();
    WireVideoDatabase();
    WireMusicDatabase();
    WireSmartPlaylists();
    WireAudioDSP();
    WireAudioDSPWindows();
    WirePlayerInputs();
    WirePlatform();
    WirePeripherals();
    // WireGui stands ahead of the info, rendering, engine and control steps, and those ahead of
    // the dialogs and windows. Moving a call up across this order makes it run before the layers
    // it is built on.
    WireGui();
    WireGuiInfo();
    WirePlayerCore();
    WireSubtitles();
    WireCodecs();
    WireVideoRender();
    WireVideoPlayer();
    WireVobsub();
    WireGuiRendering();
    WirePictures();
    WireGuiEngine();
    WireGuiControls();
    WireWindowsLib();
    WireAddonKinds();
    WireInputManager();
    WirePictureInfo();
    WireVideoThumbs();
    WireVideoScanner();
    WireMusicScanner();
    WireDialogs();
    WireAddonRepository();
    WireBinaryAddons();
    WireProfiles();
    WireScrapers();
    WireSettingsWindows();
    WireWindows();
    WireAddonWindows();
    WireEventLog();
    WireBinaryAddonsGUI();
    WireVideoJobs();
    WireLibraryDialogs();
    WirePicturesWindows();
    WireVideoViewStates();
    WireMusicViewStates();
    WireMusicInfoDialogs();
    WireVideoInfo();
    WireTeletext();
    WireScripting();
    WireBinaryAddonKinds();
    WireCdRip();
    WireBindings();
    WireNetworkServices();
    WireNetworkJsonRpc();
    WireNetworkEventServer();
    WireZeroconf();
    // WireUPnP runs before the client, server, renderer and player steps; a further UPnP part
    // belongs below it as well.
    WireUPnP();
    WireUPnPClient();
    WireUPnPServer();
    WireUPnPRenderer();
    WireUPnPPlayer();
    WireNetworkAirPlay();
    WireNetworkDialogs();
    WireWakeOnAccess();
    WirePVR();
    WirePVRWindows();
    // The application is the top layer and so comes last: by now the calls above have returned,
    // and the libraries have had their turn at the tables. The call for a new library goes above
    // this line.
    WireApplication();
  });
}
