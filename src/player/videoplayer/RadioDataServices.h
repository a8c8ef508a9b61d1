#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <optional>
#include <string>

// The radio-data info tag of the playing item, as the radio data player
// fills it. Its own lock guards it; the GUI reads it meanwhile.
class IRadioRDSInfoTag
{
public:
  virtual ~IRadioRDSInfoTag() = default;

  // Text fields by their serialised keys ("strTitle", "strArtist",
  // "strProgStyle", "strRadioStyle", ...), trimmed on the way in.
  virtual void SetField(const std::string& key, const std::string& value) = 0;
  virtual std::string GetField(const std::string& key) const = 0;
  virtual void SetAlbumTrackNumber(int number) = 0;
  virtual void SetComment(const std::string& comment) = 0;
  virtual void SetSpeechActive(bool speech) = 0;
  virtual void SetPlayingRadioText(bool present) = 0;
  virtual void SetPlayingRadioTextPlus(bool present) = 0;
  // Title, band, artist, composer, conductor, album and track number.
  virtual void ResetSongInformation() = 0;

  enum class InfoList
  {
    News,
    NewsLocal,
    Sport,
    StockMarket,
    Weather,
    Lottery,
    Horoscope,
    Cinema,
    EditorialStaff,
    Other,
  };
  // Keeps the line and tells the GUI.
  virtual void AddLine(InfoList list, const std::string& line) = 0;
};

enum class RadioMusicField
{
  Genre,
  Title,
  Artist,
  Album,
  TrackNumber, // decimal text
};

// What the radio data player reaches of the PVR, the music tag, the GUI and
// the application. All called on the player's radio-data thread, most under
// its lock; none of them calls back into the player, and none waits for the
// GUI thread: GUI work is queued for it.
struct RadioDataServices
{
  // Filled by: application (WireApplicationPVR).
  // Gives the playing item a new radio-data info tag and returns it.
  // Empty: none, so frames are collected but not decoded.
  CServiceSlot<std::shared_ptr<IRadioRDSInfoTag>()> createPlayingInfoTag;
  // Filled by: application (WireApplicationPVR).
  // The name of the playing item's PVR channel. Empty: none (no channel).
  CServiceSlot<std::optional<std::string>()> playingChannelName;
  // Filled by: application (WireApplication).
  // Sets a field of the playing item's music tag, made when absent; done
  // later on the main thread, before a refresh asked for after it. Empty:
  // nothing is set.
  CServiceSlot<void(RadioMusicField field, const std::string& value)> setMusicTag;
  // Filled by: application (WireApplication).
  // The GUI reads the playing item again, later on the main thread. Empty:
  // nothing.
  CServiceSlot<void()> refreshPlayingItem;
  // Filled by: gui/engine (WireGuiEngine).
  // Tells every window that the radio data changed (GuiMsgRadioDataChanged,
  // queued for the GUI thread). Empty: nothing.
  CServiceSlot<void()> notifyRadioDataChanged;
  // Filled by: dialogs (WireDialogs).
  // A toast: type 1 information, 2 warning, queued for the GUI thread.
  // Empty: nothing shows.
  CServiceSlot<void(int type, const std::string& caption, const std::string& text,
                    unsigned int displayMs, bool withSound, unsigned int messageMs)>
      queueNotification;
  // Filled by: application (WireApplication).
  // The application's volume, 0 to 1, and setting it (engine and
  // announcement). Empty: 1, and the volume stays.
  CServiceSlot<float()> getVolume{[] { return 1.0f; }};
  // Filled by: application (WireApplication).
  CServiceSlot<void(float volume)> setVolume;
};
