#pragma once

#include <cstdint>
#include <string>

class CKey;

// Every action id, the one table for the key maps' action names and for
// the code that tests an action by number.
constexpr int ActionNone = 0;
constexpr int ActionMoveLeft = 1;
constexpr int ActionMoveRight = 2;
constexpr int ActionMoveUp = 3;
constexpr int ActionMoveDown = 4;
constexpr int ActionPageUp = 5;
constexpr int ActionPageDown = 6;
constexpr int ActionSelectItem = 7;
constexpr int ActionHighlightItem = 8;
constexpr int ActionParentDir = 9;
constexpr int ActionPreviousMenu = 10;
constexpr int ActionShowInfo = 11;
constexpr int ActionPause = 12;
constexpr int ActionStop = 13;
constexpr int ActionNextItem = 14;
constexpr int ActionPrevItem = 15;
constexpr int ActionFullScreen = 18;
constexpr int ActionAspectRatio = 19;
constexpr int ActionStepForward = 20;
constexpr int ActionStepBack = 21;
constexpr int ActionBigStepForward = 22;
constexpr int ActionBigStepBack = 23;
constexpr int ActionShowOsd = 24;
constexpr int ActionShowSubtitles = 25;
constexpr int ActionNextSubtitle = 26;
constexpr int ActionShowCodec = 27;
constexpr int ActionNextPicture = 28;
constexpr int ActionPrevPicture = 29;
constexpr int ActionZoomOut = 30;
constexpr int ActionZoomIn = 31;
constexpr int ActionShowPlaylist = 33;
constexpr int ActionQueueItem = 34;
constexpr int ActionZoomNormal = 37;
constexpr int ActionZoomLevel1 = 38;
constexpr int ActionZoomLevel2 = 39;
constexpr int ActionZoomLevel3 = 40;
constexpr int ActionZoomLevel4 = 41;
constexpr int ActionZoomLevel5 = 42;
constexpr int ActionZoomLevel6 = 43;
constexpr int ActionZoomLevel7 = 44;
constexpr int ActionZoomLevel8 = 45;
constexpr int ActionZoomLevel9 = 46;
constexpr int ActionNextCalibration = 47;
constexpr int ActionResetCalibration = 48;
constexpr int ActionAnalogMove = 49;
constexpr int ActionRotate = 50;
constexpr int ActionRotateCcw = 51;
constexpr int ActionSubtitleDelayMinus = 52;
constexpr int ActionSubtitleDelayPlus = 53;
constexpr int ActionAudioDelayMinus = 54;
constexpr int ActionAudioDelayPlus = 55;
constexpr int ActionAudioNextLanguage = 56;
constexpr int ActionNextResolution = 57;
constexpr int ActionNumber0 = 58;
constexpr int ActionNumber1 = 59;
constexpr int ActionNumber2 = 60;
constexpr int ActionNumber3 = 61;
constexpr int ActionNumber4 = 62;
constexpr int ActionNumber5 = 63;
constexpr int ActionNumber6 = 64;
constexpr int ActionNumber7 = 65;
constexpr int ActionNumber8 = 66;
constexpr int ActionNumber9 = 67;
constexpr int ActionSmallStepBack = 76;
constexpr int ActionFastForward = 77;
constexpr int ActionRewind = 78;
constexpr int ActionPlay = 79;
constexpr int ActionDeleteItem = 80;
constexpr int ActionCopyItem = 81;
constexpr int ActionMoveItem = 82;
constexpr int ActionScreenshot = 85;
constexpr int ActionRenameItem = 87;
constexpr int ActionVolumeUp = 88;
constexpr int ActionVolumeDown = 89;
constexpr int ActionVolumeAmplification = 90;
constexpr int ActionMute = 91;
constexpr int ActionNavBack = 92;
constexpr int ActionVolAmpUp = 93;
constexpr int ActionVolAmpDown = 94;
constexpr int ActionCreateEpisodeBookmark = 95;
constexpr int ActionCreateBookmark = 96;
constexpr int ActionChapterOrBigStepForward = 97;
constexpr int ActionChapterOrBigStepBack = 98;
constexpr int ActionCycleSubtitle = 99;
// 100..109: pointer actions; their amounts carry the pointer position.
constexpr int ActionMouseStart = 100;
constexpr int ActionMouseLeftClick = 100;
constexpr int ActionMouseRightClick = 101;
constexpr int ActionMouseMiddleClick = 102;
constexpr int ActionMouseDoubleClick = 103;
constexpr int ActionMouseWheelUp = 104;
constexpr int ActionMouseWheelDown = 105;
constexpr int ActionMouseDrag = 106;
constexpr int ActionMouseMove = 107;
constexpr int ActionMouseLongClick = 108;
constexpr int ActionMouseEnd = 109;
constexpr int ActionBackspace = 110;
// An analog stick's scroll; the amount is how far it is pushed.
constexpr int ActionScrollUp = 111;
constexpr int ActionScrollDown = 112;
constexpr int ActionAnalogForward = 113;
constexpr int ActionAnalogRewind = 114;
constexpr int ActionMoveItemUp = 115;
constexpr int ActionMoveItemDown = 116;
constexpr int ActionContextMenu = 117;
constexpr int ActionShift = 118;
constexpr int ActionSymbols = 119;
constexpr int ActionCursorLeft = 120;
constexpr int ActionCursorRight = 121;
// The action's name is a built-in command text.
constexpr int ActionBuiltinFunction = 122;
constexpr int ActionShowTime = 123;
constexpr int ActionAnalogSeekForward = 124;
constexpr int ActionAnalogSeekBack = 125;
constexpr int ActionShowPreset = 126;
constexpr int ActionNextPreset = 128;
constexpr int ActionPreviousPreset = 129;
constexpr int ActionLockPreset = 130;
constexpr int ActionRandomPreset = 131;
constexpr int ActionIncreaseVisRating = 132;
constexpr int ActionDecreaseVisRating = 133;
constexpr int ActionShowVideoMenu = 134;
constexpr int ActionEnter = 135;
constexpr int ActionIncreaseRating = 136;
constexpr int ActionDecreaseRating = 137;
constexpr int ActionNextScene = 138;
constexpr int ActionPreviousScene = 139;
constexpr int ActionNextLetter = 140;
constexpr int ActionPrevLetter = 141;
constexpr int ActionJumpSms2 = 142;
constexpr int ActionJumpSms3 = 143;
constexpr int ActionJumpSms4 = 144;
constexpr int ActionJumpSms5 = 145;
constexpr int ActionJumpSms6 = 146;
constexpr int ActionJumpSms7 = 147;
constexpr int ActionJumpSms8 = 148;
constexpr int ActionJumpSms9 = 149;
constexpr int ActionFilterClear = 150;
constexpr int ActionFilterSms2 = 151;
constexpr int ActionFilterSms3 = 152;
constexpr int ActionFilterSms4 = 153;
constexpr int ActionFilterSms5 = 154;
constexpr int ActionFilterSms6 = 155;
constexpr int ActionFilterSms7 = 156;
constexpr int ActionFilterSms8 = 157;
constexpr int ActionFilterSms9 = 158;
constexpr int ActionFirstPage = 159;
constexpr int ActionLastPage = 160;
constexpr int ActionAudioDelay = 161;
constexpr int ActionSubtitleDelay = 162;
constexpr int ActionMenu = 163;
constexpr int ActionRecord = 170;
constexpr int ActionPasteClipboard = 180;
// Focus moves to the next or previous control of the window.
constexpr int ActionNextControl = 181;
constexpr int ActionPrevControl = 182;
// Switches to the channel number in the first amount.
constexpr int ActionChannelSwitch = 183;
constexpr int ActionChannelUp = 184;
constexpr int ActionChannelDown = 185;
constexpr int ActionNextChannelGroup = 186;
constexpr int ActionPreviousChannelGroup = 187;
constexpr int ActionPlayPvr = 188;
constexpr int ActionPlayPvrTv = 189;
constexpr int ActionPlayPvrRadio = 190;
constexpr int ActionToggleFullScreen = 199;
constexpr int ActionToggleWatched = 200;
constexpr int ActionScanItem = 201;
constexpr int ActionToggleDigitalAnalog = 202;
constexpr int ActionReloadKeymaps = 203;
constexpr int ActionGuiProfile = 204;
constexpr int ActionRed = 215;
constexpr int ActionGreen = 216;
constexpr int ActionYellow = 217;
constexpr int ActionBlue = 218;
constexpr int ActionIncreasePar = 219;
constexpr int ActionDecreasePar = 220;
constexpr int ActionVerticalShiftUp = 227;
constexpr int ActionVerticalShiftDown = 228;
constexpr int ActionPlayPause = 229;
constexpr int ActionSubtitleShiftUp = 230;
constexpr int ActionSubtitleShiftDown = 231;
constexpr int ActionSubtitleAlign = 232;
constexpr int ActionFilter = 233;
constexpr int ActionSwitchPlayer = 234;
constexpr int ActionStereoModeNext = 235;
constexpr int ActionStereoModePrevious = 236;
constexpr int ActionStereoModeToggle = 237;
constexpr int ActionStereoModeSelect = 238;
constexpr int ActionStereoModeToMono = 239;
// Sets the stereo mode its name gives.
constexpr int ActionStereoModeSet = 240;
constexpr int ActionSettingsReset = 241;
constexpr int ActionSettingsLevelChange = 242;
// Posted to the windows after the player took a click or a pointer move:
// full-screen video shows its on-screen display for a while.
constexpr int ActionTriggerOsd = 243;
// Typing dialogs: the action's text replaces the edited text.
constexpr int ActionInputText = 244;
// Sets the volume from its first amount.
constexpr int ActionVolumeSet = 245;
// 401..599: touch gestures; 501 and 599 bracket a gesture.
constexpr int ActionTouchTap = 401;
constexpr int ActionTouchLongpress = 411;
constexpr int ActionGestureNotify = 500;
constexpr int ActionGestureBegin = 501;
constexpr int ActionGestureZoom = 502;
constexpr int ActionGestureRotate = 503;
constexpr int ActionGesturePan = 504;
constexpr int ActionGestureSwipeLeft = 511;
constexpr int ActionGestureSwipeRight = 521;
constexpr int ActionGestureSwipeUp = 531;
constexpr int ActionGestureSwipeDown = 541;
constexpr int ActionGestureEnd = 599;
// An analog move along one axis only.
constexpr int ActionAnalogMoveX = 601;
constexpr int ActionAnalogMoveY = 602;
constexpr int ActionError = 998;
// A mapping to nothing.
constexpr int ActionNoop = 999;
// Raw keyboard key v (ActionVirtualKey | v) and typed character c
// (ActionTypedCharacter | c) for typing dialogs when no mapping applies.
constexpr int ActionVirtualKey = 0xF000;
constexpr int ActionTypedCharacter = 0xF100;

// What a key becomes after translation through the key maps: an action id
// with its name, four analog amounts and the button code it came from.
// Copied freely by value.
class CAction
{
public:
  static constexpr int MaxAmounts = 4;

  CAction(int actionID, float amount1 = 1.0f, float amount2 = 0.0f, const std::string& name = "");
  // Pointer actions: the amounts are x, y, offset x and offset y; the hold
  // time carries the pointer state.
  CAction(int actionID, unsigned int state, float posX, float posY, float offsetX, float offsetY,
          const std::string& name = "");
  // A typed character.
  CAction(int actionID, uint16_t unicode);
  // From a key: the analog buttons carry their stick or trigger values.
  CAction(int actionID, const std::string& name, const CKey& key);
  CAction(int actionID, const std::string& name);
  CAction(const CAction& other) = default;
  CAction& operator=(const CAction& other) = default;

  int GetID() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetText() const { return m_text; }
  void SetText(const std::string& text) { m_text = text; }
  // 0 for an index outside 0..3.
  float GetAmount(unsigned int index = 0) const;
  float GetRepeat() const { return m_repeat; }
  unsigned int GetHoldTime() const { return m_holdTime; }
  uint32_t GetButtonCode() const { return m_buttonCode; }
  uint16_t GetUnicode() const { return m_unicode; }

private:
  int m_id = ActionNone;
  std::string m_name;
  float m_amount[MaxAmounts] = {};
  float m_repeat = 0.0f;
  unsigned int m_holdTime = 0;
  uint32_t m_buttonCode = 0;
  uint16_t m_unicode = 0;
  std::string m_text;
};
