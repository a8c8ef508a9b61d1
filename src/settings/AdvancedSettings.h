#pragma once

#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISettingsHandler.h"

#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CSetting;
class CVariant;
class TiXmlElement;

// One TV episode matcher of "tvshowmatching".
struct TVShowRegexp
{
  bool byDate = false;
  std::string regexp;
  int defaultSeason = 1;

  TVShowRegexp() = default;
  TVShowRegexp(bool d, const std::string& r, int s = 1) : byDate(d), regexp(r), defaultSeason(s) {}
};

using SETTINGS_TVSHOWLIST = std::vector<TVShowRegexp>;

// A database connection as advancedsettings.xml describes it; handed to the
// database layer when that database is opened.
struct CDbConnectionSettings
{
  std::string type;
  std::string host;
  std::string port;
  std::string user;
  std::string pass;
  std::string name;
  std::string key;
  std::string cert;
  std::string ca;
  std::string capath;
  std::string ciphers;
  bool compression = false;

  void Reset() { *this = CDbConnectionSettings(); }
};

// A frame-rate range mapped to a refresh-rate range (override), or the
// refresh-rate range used when no override matches (fallback).
struct RefreshOverride
{
  float fpsMin = 0.0f;
  float fpsMax = 0.0f;
  float refreshMin = 0.0f;
  float refreshMax = 0.0f;
  bool fallback = false;
};

// Display latency in milliseconds for a refresh-rate range.
struct RefreshVideoLatency
{
  float refreshMin = 0.0f;
  float refreshMax = 0.0f;
  float delay = 0.0f;
};

using StringMapping = std::vector<std::pair<std::string, std::string>>;

// The process-wide expert options read from advancedsettings.xml. Every
// subsystem reads the fields directly; they are written only at start-up and
// while the settings load, on the main thread, so no lock guards them.
//
// Start-up: GetInstance, Initialize, then the command line (AddSettingsFile,
// SetStandalone). The application settings register the object as a settings
// handler (OnSettingsLoaded reads the files) and as the callback of
// "debug.showloginfo", "debug.extralogging" and "debug.setextraloglevel".
class CAdvancedSettings : public ISettingCallback, public ISettingsHandler
{
public:
  static CAdvancedSettings& GetInstance();

  CAdvancedSettings(const CAdvancedSettings&) = delete;
  CAdvancedSettings& operator=(const CAdvancedSettings&) = delete;
  ~CAdvancedSettings() override;

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingsLoaded() override;
  void OnSettingsUnloaded() override;

  // Initial values; nothing while they are already in place.
  void Initialize();
  // Initialize has run at least once (an unload does not take that back): the
  // lower libraries may read the lists from here. Never makes the instance.
  static bool HasBeenInitialized();
  // Initialize, the system file, the "--settings=" files, the profile's file.
  bool Load();
  void ParseSettingsFile(const std::string& file);
  void Clear();

  // Command line: "--settings=<path>" and "--standalone".
  void AddSettingsFile(const std::string& path);
  void SetStandalone(bool standalone);
  bool IsStandalone() const { return m_standalone; }

  void SetDebugMode(bool debug);
  void SetExtraLogLevels(const std::vector<CVariant>& components);
  const std::string& GetMusicExtensions() const;
  float GetDisplayLatency(float refreshrate) const;

  // Options filler "loggingcomponents": (label, flag) pairs in display order.
  static void SettingOptionsLoggingComponentsFiller(const CSetting* setting,
                                                    std::vector<std::pair<std::string, int>>& list,
                                                    int& current, void* data);

  // ---- fields without an element ----
  bool initialized = false;
  std::vector<std::string> settingsFiles;
  int logLevel = 0;
  int logLevelHint = 0;
  bool extraLogEnabled = false;
  int extraLogLevels = 0;
  std::string logFolder;
  std::string userAgent;
  std::string subtitleExtensions;

  // ---- audio ----
  float audioAc3DownmixGain = 0.0f;
  int audioHeadroom = 0;
  std::string audioDefaultPlayer;
  float audioPlayCountMinimumPercent = 0.0f;
  bool audioUseTimeSeeking = false;
  int audioTimeSeekForward = 0;
  int audioTimeSeekBackward = 0;
  int audioTimeSeekForwardBig = 0;
  int audioTimeSeekBackwardBig = 0;
  int audioPercentSeekForward = 0;
  int audioPercentSeekBackward = 0;
  int audioPercentSeekForwardBig = 0;
  int audioPercentSeekBackwardBig = 0;
  float audioApplyDrc = 0.0f;
  bool audioDvdplayerIgnoreDtsInWav = false;
  float limiterHold = 0.0f;
  float limiterRelease = 0.0f;
  // The only folder the FILE audio output writes to; empty: none.
  std::string audioFileSinkFolder;
  std::vector<std::string> audioExcludeFromListingRegExps;
  std::vector<std::string> audioExcludeFromScanRegExps;

  // ---- omx ----
  bool omxHWAudioDecode = false;
  bool omxDecodeStartWithValidFrame = false;

  // ---- video ----
  bool videoAssFixedWorks = false;
  std::string stereoscopicRegex3D;
  std::string stereoscopicRegexSBS;
  std::string stereoscopicRegexTAB;
  float videoSubsDelayRange = 0.0f;
  float videoAudioDelayRange = 0.0f;
  int videoBlackBarColour = 0;
  std::string videoDefaultPlayer;
  std::string videoDefaultDVDPlayer;
  bool fullScreenOnMovieStart = false;
  float videoPlayCountMinimumPercent = 0.0f;
  int videoIgnoreSecondsAtStart = 0;
  float videoIgnorePercentAtEnd = 0.0f;
  bool videoUseTimeSeeking = false;
  int videoTimeSeekForward = 0;
  int videoTimeSeekBackward = 0;
  int videoTimeSeekForwardBig = 0;
  int videoTimeSeekBackwardBig = 0;
  int videoPercentSeekForward = 0;
  int videoPercentSeekBackward = 0;
  int videoPercentSeekForwardBig = 0;
  int videoPercentSeekBackwardBig = 0;
  std::string videoPPFFmpegDeint;
  std::string videoPPFFmpegPostProc;
  int videoVDPAUScaling = 0;
  bool videoForceVaapiEnabled = false;
  float videoNonLinStretchRatio = 0.0f;
  bool videoEnableHighQualityHwScalers = false;
  float videoAutoScaleMaxFps = 0.0f;
  bool videoDisableBackgroundDeinterlace = false;
  int videoUseOcclusionQuery = 0;
  bool videoVDPAUtelecine = false;
  bool videoVDPAUdeintSkipChromaHD = false;
  bool useFfmpegVda = false;
  int stagefrightConfigAvc = 0;
  int stagefrightConfigHevc = 0;
  int stagefrightConfigVc1 = 0;
  int stagefrightConfigVpx = 0;
  int stagefrightConfigMp4 = 0;
  int stagefrightConfigMpeg2 = 0;
  bool stagefrightConfigSwRenderer = false;
  bool stagefrightConfigUseInputDts = false;
  bool mediacodecForceSoftwareRendering = false;
  bool DXVACheckCompatibility = false;
  // Whether the last file with a "video" section named a recognised boolean
  // in "checkdxvacompatibility".
  bool DXVACheckCompatibilityPresent = false;
  bool DXVAForceProcessorRenderer = false;
  bool DXVANoDeintProcForProgressive = false;
  bool DXVAAllowHqScaling = false;
  int videoFpsDetect = 0;
  int videoBusyDialogDelayMs = 0;
  std::vector<std::string> videoExcludeFromListingRegExps;
  std::vector<std::string> moviesExcludeFromScanRegExps;
  std::vector<std::string> tvshowExcludeFromScanRegExps;
  std::vector<std::string> videoCleanStringRegExps;
  std::string videoCleanDateTimeRegExp;
  std::vector<RefreshOverride> videoAdjustRefreshOverrides;
  std::vector<RefreshVideoLatency> videoRefreshLatency;
  float videoDefaultLatency = 0.0f;

  // ---- musiclibrary ----
  int musicLibraryRecentlyAddedItems = 0;
  bool prioritiseAPEv2tags = false;
  bool musicLibraryAllItemsOnBottom = false;
  bool musicLibraryCleanOnUpdate = false;
  std::string musicLibraryAlbumFormat;
  std::string musicItemSeparator;
  int musicLibraryDateAdded = 0;

  // ---- videolibrary ----
  bool videoLibraryAllItemsOnBottom = false;
  int videoLibraryRecentlyAddedItems = 0;
  bool videoLibraryCleanOnUpdate = false;
  bool videoLibraryUseFastHash = false;
  std::string videoItemSeparator;
  bool videoLibraryExportAutoThumbs = false;
  bool videoLibraryImportWatchedState = false;
  bool videoLibraryImportResumePoint = false;
  int videoLibraryDateAdded = 0;

  // ---- videoscanner, slideshow, network, jsonrpc, samba, httpdirectory, ftp ----
  bool videoScannerIgnoreErrors = false;
  float slideshowPanAmount = 0.0f;
  float slideshowZoomAmount = 0.0f;
  float slideshowBlackBarCompensation = 0.0f;
  int curlConnectTimeout = 0;
  int curlLowSpeedTime = 0;
  int curlRetries = 0;
  bool curlDisableIPV6 = false;
  // The CA certificates libcurl verifies servers with; "" its own bundle.
  std::string curlCaInfo;
  // What the HTTP client's internet check asks, in turn.
  std::string internetCheckUrl;
  std::string internetCheckFallbackUrl;
  unsigned int cacheMemBufferSize = 0;
  // The most bytes read of an rss:// feed; a larger one is not listed.
  unsigned int maxFeedSize = 0;
  unsigned int networkBufferMode = 0;
  float readBufferFactor = 0.0f;
  bool jsonOutputCompact = false;
  unsigned int jsonTcpPort = 0;
  // The web server: seconds an idle connection is kept, connections one
  // peer address may hold, bytes of a request body kept for a handler.
  int webServerIdleTimeout = 0;
  int webServerConnectionsPerIp = 0;
  unsigned int webServerMaxPostSize = 0;
  // Names besides its own that a browser may reach the web server by
  // (<webserver><hostnames><name>).
  std::vector<std::string> webServerHostNames;
  std::string sambaDosCodepage;
  int sambaClientTimeout = 0;
  bool sambaStatFiles = false;
  bool httpDirectoryStatFilesize = false;
  bool ftpThumbs = false;

  // ---- epg, edl, pvr, gui ----
  int epgLingerTime = 0;
  int epgUpdateCheckInterval = 0;
  int epgCleanupInterval = 0;
  int epgActiveTagCheckInterval = 0;
  int epgRetryInterruptedUpdateInterval = 0;
  int epgUpdateEmptyTagsInterval = 0;
  // Seconds between the guide's writes of everything it holds.
  int epgPersistInterval = 0;
  bool epgDisplayUpdatePopup = false;
  bool epgDisplayIncrementalUpdatePopup = false;
  bool edlMergeShortCommBreaks = false;
  int edlMaxCommBreakLength = 0;
  int edlMinCommBreakLength = 0;
  int edlMaxCommBreakGap = 0;
  int edlMaxStartGap = 0;
  int edlCommBreakAutowait = 0;
  int edlCommBreakAutowind = 0;
  int iPVRTimeCorrection = 0;
  int iPVRInfoToggleInterval = 0;
  int iPVRMinVideoCacheLevel = 0;
  int iPVRMinAudioCacheLevel = 0;
  bool bPVRCacheInDvdPlayer = false;
  bool bPVRChannelIconsAutoScan = false;
  bool bPVRAutoScanIconsUserSet = false;
  int iPVRNumericChannelSwitchTimeout = 0;
  bool guiVisualizeDirtyRegions = false;
  int guiAlgorithmDirtyRegions = 0;
  int guiNoFlipTimeout = 0;

  // ---- root values ----
  std::string cddbAddress;
  int airTunesPort = 0;
  int airPlayPort = 0;
  bool handleMounting = false;
  bool startFullScreen = false;
  bool splashImage = false;
  bool showExitButton = false;
  bool canWindowed = false;
  int songInfoDuration = 0;
  int playlistRetries = 0;
  int playlistTimeout = 0;
  bool GLRectangleHack = false;
  int skipLoopFilter = 0;
  float forcedSwapTime = 0.0f;
  unsigned int restrictCapsMask = 0;
  float sleepBeforeFlip = 0.0f;
  bool virtualShares = false;
  unsigned int packageFolderSize = 0;
  bool allowDeferredRendering = false;
  std::string cachePath;
  int remoteDelay = 0;
  float controllerDeadzone = 0.0f;
  unsigned int fanartRes = 0;
  unsigned int imageRes = 0;
  bool useDDSFanart = false;
  int imageScalingAlgorithm = 0;
  bool playlistAsFolders = false;
  bool detectAsUdf = false;
  std::string cpuTempCmd;
  std::string gpuTempCmd;
  bool alwaysOnTop = false;
  bool enableMultimediaKeys = false;

  // ---- lists and structures ----
  std::vector<std::string> pictureExcludeFromListingRegExps;
  std::vector<std::string> trailerMatchRegExps;
  std::vector<std::string> videoStackRegExps;
  std::vector<std::string> folderStackRegExps;
  SETTINGS_TVSHOWLIST tvshowEnumRegExps;
  std::string tvshowMultiPartEnumRegExp;
  std::string pictureExtensions;
  std::string musicExtensions;
  std::string videoExtensions;
  std::string discStubExtensions;
  std::string musicThumbs;
  std::string fanartImages;
  std::vector<std::string> musicTagsFromFileFilters;
  StringMapping pathSubstitutions;
  std::set<std::string> sortTokens;
  std::vector<int> seekSteps;
  CDbConnectionSettings databaseMusic;
  CDbConnectionSettings databaseVideo;
  CDbConnectionSettings databaseTV;
  CDbConnectionSettings databaseEpg;
  CDbConnectionSettings databaseADSP;

private:
  CAdvancedSettings() = default;

  void ParseSettingsRoot(const TiXmlElement* root);

  bool m_standalone = false;

  // Every music list joined so far, the last one current, and what that one
  // was joined from. Older texts are kept: a caller on another thread may
  // still be reading one. Few: one per distinct set of decoders and setting.
  mutable std::mutex m_musicExtensionsLock;
  mutable std::deque<std::string> m_joinedMusicExtensions;
  mutable const std::string* m_currentMusicExtensions = nullptr;
  mutable std::string m_joinedMusicBase;
  mutable std::vector<std::string> m_joinedMusicDecoders;
};
