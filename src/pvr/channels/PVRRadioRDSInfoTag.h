/*
 * Declares the tag that holds a radio channel's data: single text fields, a few flags, a track
 * number and ten lists of info lines. Setters and the player's key-based calls go in on one side,
 * and getters return values on the other. Text fields are reached through member pointers and
 * lists through an InfoList value, so a handful of private helpers serve the whole set of
 * accessors. One mutex covers the fields and the lists.
 */
#pragma once

#include "core/IArchivable.h"
#include "core/ISerializable.h"
#include "player/videoplayer/RadioDataServices.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace PVR
{

// What the radio data of the playing channel has told so far. The decoder
// writes it on the radio-data thread while the GUI and scripts read it, so
// every field is guarded and getters hand out copies.
class CPVRRadioRDSInfoTag final : public IRadioRDSInfoTag, public IArchivable, public ISerializable
{
public:
  // Text from the air is cut at the RadioText length.
  static constexpr size_t MaxTextCharacters = 64;
  // Limits a single info list, not the ten lists together.
  static constexpr size_t MaxListEntries = 10;

  // The mutex member makes a tag neither copyable nor movable, so it is handed around by
  // shared_ptr.
  static std::shared_ptr<CPVRRadioRDSInfoTag> CreateDefaultTag();

  void Archive(CArchive& ar) override;
  void Serialize(CVariant& value) const override;

  void ClearSongFields();

  // Cleaned only.
  void SetLanguage(const std::string& text);
  void SetCountry(const std::string& text);
  void SetTitle(const std::string& text);
  void SetArtist(const std::string& text);
  // Cleaned and converted to UTF-8.
  void SetBand(const std::string& text);
  void SetComposer(const std::string& text);
  void SetConductor(const std::string& text);
  void SetAlbum(const std::string& text);
  void SetComment(const std::string& text) override;
  void SetProgStation(const std::string& text);
  void SetProgHost(const std::string& text);
  void SetProgStyle(const std::string& text);
  void SetProgWebsite(const std::string& text);
  void SetProgNow(const std::string& text);
  void SetProgNext(const std::string& text);
  void SetPhoneHotline(const std::string& text);
  void SetEMailHotline(const std::string& text);
  void SetPhoneStudio(const std::string& text);
  void SetEMailStudio(const std::string& text);
  void SetSMSStudio(const std::string& text);
  // Stored as given.
  void SetRadioStyle(const std::string& style);
  void SetAlbumTrackNumber(int number) override;
  void SetSpeechActive(bool speech) override;
  void SetPlayingRadioText(bool present) override;
  void SetPlayingRadioTextPlus(bool present) override;

  // These ten setters feed lists rather than single fields, so a news line joins the earlier ones
  // where a new title takes the place of the old one.
  void SetInfoNews(const std::string& text) { Add(InfoList::News, text); }
  void SetInfoNewsLocal(const std::string& text) { Add(InfoList::NewsLocal, text); }
  void SetInfoSport(const std::string& text) { Add(InfoList::Sport, text); }
  void SetInfoStock(const std::string& text) { Add(InfoList::StockMarket, text); }
  void SetInfoWeather(const std::string& text) { Add(InfoList::Weather, text); }
  void SetInfoLottery(const std::string& text) { Add(InfoList::Lottery, text); }
  void SetInfoOther(const std::string& text) { Add(InfoList::Other, text); }
  void SetInfoHoroscope(const std::string& text) { Add(InfoList::Horoscope, text); }
  void SetInfoCinema(const std::string& text) { Add(InfoList::Cinema, text); }
  void SetEditorialStaff(const std::string& text) { Add(InfoList::EditorialStaff, text); }

  // The entries in list order, each followed by "\n".
  std::string GetInfoNews() const { return Joined(InfoList::News); }
  std::string GetInfoNewsLocal() const { return Joined(InfoList::NewsLocal); }
  std::string GetInfoSport() const { return Joined(InfoList::Sport); }
  std::string GetInfoStock() const { return Joined(InfoList::StockMarket); }
  std::string GetInfoWeather() const { return Joined(InfoList::Weather); }
  std::string GetInfoLottery() const { return Joined(InfoList::Lottery); }
  std::string GetInfoOther() const { return Joined(InfoList::Other); }
  std::string GetInfoHoroscope() const { return Joined(InfoList::Horoscope); }
  std::string GetInfoCinema() const { return Joined(InfoList::Cinema); }
  std::string GetEditorialStaff() const { return Joined(InfoList::EditorialStaff); }

  // Each getter is a separate read under the lock. Calling GetTitle and then GetArtist can
  // therefore straddle a song change and pair the old title with the new artist.
  std::string GetLanguage() const { return Read(&Fields::language); }
  std::string GetCountry() const { return Read(&Fields::country); }
  std::string GetTitle() const { return Read(&Fields::title); }
  std::string GetBand() const { return Read(&Fields::band); }
  std::string GetArtist() const { return Read(&Fields::artist); }
  std::string GetComposer() const { return Read(&Fields::composer); }
  std::string GetConductor() const { return Read(&Fields::conductor); }
  std::string GetAlbum() const { return Read(&Fields::album); }
  std::string GetComment() const { return Read(&Fields::comment); }
  std::string GetRadioStyle() const { return Read(&Fields::radioStyle); }
  std::string GetProgStyle() const { return Read(&Fields::progStyle); }
  std::string GetProgHost() const { return Read(&Fields::progHost); }
  std::string GetProgStation() const { return Read(&Fields::progStation); }
  std::string GetProgWebsite() const { return Read(&Fields::progWebsite); }
  std::string GetProgNow() const { return Read(&Fields::progNow); }
  std::string GetProgNext() const { return Read(&Fields::progNext); }
  std::string GetPhoneHotline() const { return Read(&Fields::phoneHotline); }
  std::string GetEMailHotline() const { return Read(&Fields::emailHotline); }
  std::string GetPhoneStudio() const { return Read(&Fields::phoneStudio); }
  std::string GetEMailStudio() const { return Read(&Fields::emailStudio); }
  std::string GetSMSStudio() const { return Read(&Fields::smsStudio); }
  // Field points to std::string members, so the number and the three flags cannot go through Read
  // and need getters of their own.
  int GetAlbumTrackNumber() const;
  bool IsSpeechActive() const;
  bool IsPlayingRadioText() const;
  bool IsPlayingRadioTextPlus() const;

  // The radio data player's view: fields by their serialised keys.
  void SetField(const std::string& key, const std::string& value) override;
  std::string GetField(const std::string& key) const override;
  // Lets the player clear the song through the interface, by the same path as a direct
  // ClearSongFields call.
  void ResetSongInformation() override { ClearSongFields(); }
  void AddLine(InfoList list, const std::string& line) override { Add(list, line); }

  // Plain data without a lock of its own. The instance inside the tag has to be reached with
  // m_lock held.
  struct Fields
  {
    std::string language, country, title, band, artist, composer, conductor, album, comment;
    int albumTrackNumber = 0;
    // The one text field that does not start empty, so a reader gets "unknown" until a style has
    // been set.
    std::string radioStyle = "unknown";
    std::string progStyle, progHost, progStation, progWebsite, progNow, progNext;
    std::string phoneHotline, emailHotline, phoneStudio, emailStudio, smsStudio;
    bool speech = false;
    bool radioText = false;
    bool radioTextPlus = false;
  };
  using Field = std::string Fields::*;

private:
  // The setters above name ten InfoList values, one per list. An eleventh kind needs this count
  // raised with it, or its list would lie past the end of m_lists.
  static constexpr size_t ListCount = 10;

  // The convert flag separates the two groups of text setters: those whose text is cleaned, and
  // those whose text is also converted to UTF-8.
  void Write(Field field, const std::string& text, bool convert);
  // Takes a member pointer, so Read(&Fields::title) and Read(&Fields::album) share one body.
  // Returning by value keeps references to guarded strings from leaving the lock.
  std::string Read(Field field) const;
  void Add(InfoList list, const std::string& text);
  // Entries "a" and "b" come back as "a\nb\n", with a line break after the last one too. An empty
  // list gives an empty string.
  std::string Joined(InfoList list) const;

  // Mutable because const getters must lock it as well. A std::mutex is not recursive, so a method
  // that holds it must not call another method that locks it.
  mutable std::mutex m_lock;
  Fields m_fields;
  std::deque<std::string> m_lists[ListCount];
};

} // namespace PVR
