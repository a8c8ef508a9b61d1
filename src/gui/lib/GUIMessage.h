#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CFileItem;

// The ids of GUI messages, one table for every sender and handler. 1 to 49
// are the GUI's own, from 1000 on the application's subsystems'. Ids whose
// comment starts with "Sub-id" travel as param1 of GuiMsgNotifyAll. A new id
// must not reuse one of these. tools/check-layering refuses a GuiMsg id
// defined anywhere else.
inline constexpr int GuiMsgWindowInit = 1;
inline constexpr int GuiMsgWindowDeinit = 2;
inline constexpr int GuiMsgSetfocus = 3;
inline constexpr int GuiMsgLostfocus = 4;
inline constexpr int GuiMsgClicked = 5;
inline constexpr int GuiMsgVisible = 6;
inline constexpr int GuiMsgHidden = 7;
inline constexpr int GuiMsgEnabled = 8;
inline constexpr int GuiMsgDisabled = 9;
inline constexpr int GuiMsgSetSelected = 10;
inline constexpr int GuiMsgSetDeselected = 11;
inline constexpr int GuiMsgLabelAdd = 12;
inline constexpr int GuiMsgLabelSet = 13;
inline constexpr int GuiMsgLabelReset = 14;
inline constexpr int GuiMsgItemSelected = 15;
inline constexpr int GuiMsgItemSelect = 16;
inline constexpr int GuiMsgLabel2Set = 17;
inline constexpr int GuiMsgShowrange = 18;
inline constexpr int GuiMsgFullscreen = 19;
inline constexpr int GuiMsgExecute = 20;
inline constexpr int GuiMsgNotifyAll = 21;
inline constexpr int GuiMsgRefreshThumbs = 22; // Sub-id
inline constexpr int GuiMsgMove = 23;
inline constexpr int GuiMsgLabelBind = 24;
inline constexpr int GuiMsgFocused = 26;
inline constexpr int GuiMsgResetFolders = 27; // Sub-id
inline constexpr int GuiMsgPageChange = 28;
inline constexpr int GuiMsgRefreshList = 29; // Sub-id
inline constexpr int GuiMsgPageUp = 30;
inline constexpr int GuiMsgPageDown = 31;
inline constexpr int GuiMsgMoveOffset = 32;
inline constexpr int GuiMsgSetType = 33;
inline constexpr int GuiMsgInvalidate = 34; // Sub-id
inline constexpr int GuiMsgRendererLost = 35; // Sub-id
inline constexpr int GuiMsgRendererReset = 36; // Sub-id
inline constexpr int GuiMsgExclusiveMouse = 37;
inline constexpr int GuiMsgGestureNotify = 38;
inline constexpr int GuiMsgAddControl = 39;
inline constexpr int GuiMsgRemoveControl = 40;
inline constexpr int GuiMsgUnfocusAll = 41;
inline constexpr int GuiMsgSetText = 42;
inline constexpr int GuiMsgWindowLoad = 43;
inline constexpr int GuiMsgValidityChanged = 44;
inline constexpr int GuiMsgIsSelected = 45;
inline constexpr int GuiMsgSetLabels = 46;
inline constexpr int GuiMsgSetFilename = 47;
inline constexpr int GuiMsgGetFilename = 48;
inline constexpr int GuiMsgUiReady = 49; // Sub-id
inline constexpr int GuiMsgRemovedMedia = 1001; // Sub-id
inline constexpr int GuiMsgUpdateSources = 1002; // Sub-id
inline constexpr int GuiMsgPlaylistChanged = 1003;
inline constexpr int GuiMsgStartSlideshow = 1004;
inline constexpr int GuiMsgPlaybackStarted = 1005;
inline constexpr int GuiMsgPlaybackEnded = 1006;
inline constexpr int GuiMsgPlaybackStopped = 1007;
inline constexpr int GuiMsgPlaybackPaused = 1008;
inline constexpr int GuiMsgPlaylistplayerStarted = 1009;
inline constexpr int GuiMsgPlaylistplayerStopped = 1010;
// Sent to every window before the skin goes, so that each stores its state.
inline constexpr int GuiMsgLoadSkin = 1011;
// Sent by the scanners after each folder, so media windows refresh it.
inline constexpr int GuiMsgDirectoryScanned = 1012;
// Sent by the music scanner when its run has ended.
inline constexpr int GuiMsgScanFinished = 1013;
inline constexpr int GuiMsgQueueNextItem = 1016;
inline constexpr int GuiMsgVideoMenuStarted = 1021;
inline constexpr int GuiMsgPlaylistplayerRepeat = 1022;
inline constexpr int GuiMsgPlaylistplayerRandom = 1023;
inline constexpr int GuiMsgWeatherFetched = 1024; // Sub-id
inline constexpr int GuiMsgCheckLock = 1025;
inline constexpr int GuiMsgUpdate = 1026; // also a Sub-id
inline constexpr int GuiMsgFilterItems = 1027; // Sub-id
inline constexpr int GuiMsgSearchUpdate = 1028; // Sub-id
inline constexpr int GuiMsgUpdateItem = 1029; // Sub-id
inline constexpr int GuiMsgChangeViewMode = 1030;
inline constexpr int GuiMsgChangeSortMethod = 1031;
inline constexpr int GuiMsgToggleSortOrder = 1032;
inline constexpr int GuiMsgUpdatePath = 1033; // Sub-id
inline constexpr int GuiMsgSearch = 1034;
inline constexpr int GuiMsgSetAddonSetting = 1035;
inline constexpr int GuiMsgShowPicture = 1036;
inline constexpr int GuiMsgInputTextEdit = 1038;
inline constexpr int GuiMsgRadioDataChanged = 1041; // Sub-id
inline constexpr int GuiMsgVisualisationUnloading = 1117;
// The pointer is the visualisation the control just started.
inline constexpr int GuiMsgVisualisationStarted = 1118;
inline constexpr int GuiMsgGetVisualisation = 1119;
inline constexpr int GuiMsgVisualisationAction = 1120;
inline constexpr int GuiMsgVisualisationChanged = 1121;
inline constexpr int GuiMsgCodingtableLookupCompleted = 65000;

// The record windows, dialogs and controls address each other with, by ids.
// The message owns its texts and shares its item; it never frees what the
// pointer points to (sender and handler agree on that, id by id). Not shared
// between threads: a thread that reaches the GUI thread sends a copy.
class CGUIMessage
{
public:
  CGUIMessage(int message, int senderId, int controlId, int param1 = 0, int param2 = 0);
  CGUIMessage(int message, int senderId, int controlId, int param1, int param2, void* pointer);
  CGUIMessage(int message, int senderId, int controlId, int param1, int param2,
              const std::shared_ptr<CFileItem>& item);
  CGUIMessage(const CGUIMessage& other);
  CGUIMessage(CGUIMessage&& other) noexcept;
  CGUIMessage& operator=(const CGUIMessage& other);
  virtual ~CGUIMessage();

  int GetMessage() const { return m_message; }
  void SetMessage(int message) { m_message = message; }
  int GetSenderId() const { return m_senderId; }
  void SetSenderId(int senderId) { m_senderId = senderId; }
  int GetControlId() const { return m_controlId; }
  void SetControlId(int controlId) { m_controlId = controlId; }
  int GetParam1() const { return m_param1; }
  void SetParam1(int param1) { m_param1 = param1; }
  int GetParam2() const { return m_param2; }
  void SetParam2(int param2) { m_param2 = param2; }
  void* GetPointer() const { return m_pointer; }
  void SetPointer(void* pointer) { m_pointer = pointer; }

  const std::string& GetLabel() const { return m_label; }
  void SetLabel(const std::string& label);
  // The localized string of that id; an id without a string gives "".
  void SetLabel(int localizedStringId);

  // The list becomes that one string; an empty string leaves it empty.
  void SetStringParam(const std::string& param);
  void SetStringParams(const std::vector<std::string>& params);
  // The empty string for an index out of range.
  const std::string& GetStringParam(std::size_t index = 0) const;
  std::size_t GetNumStringParams() const { return m_params.size(); }

  std::shared_ptr<CFileItem> GetItem() const { return m_item; }

private:
  std::string m_label;
  std::vector<std::string> m_params;
  int m_senderId;
  int m_controlId;
  int m_message;
  void* m_pointer = nullptr;
  int m_param1;
  int m_param2;
  std::shared_ptr<CFileItem> m_item;
};
