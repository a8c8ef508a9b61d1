#pragma once

#include "core/DateTime.h"
#include "core/IArchivable.h"
#include "core/ISerializable.h"
#include "core/ISortable.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/SharedText.h"
#include "items/Field.h"
#include "items/ItemAllocator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class CCueSheet;
class CFileItem;
class CFileItemList;
class CMediaSource;
class CURL;

// The info tags an item can carry. Their classes come with the music, video,
// picture and PVR libraries; until then an item never holds one, the
// presence tests answer "no tag" and the shared getters return empty. The
// music, video and picture tags are made and copied through MusicTagServices,
// VideoTagServices and PictureTagServices.
class CVideoInfoTag;
struct VideoTagItemFields;
class CPictureInfoTag;
namespace SortUtils
{
struct LabelKey;
}
namespace MUSIC_INFO
{
class CMusicInfoTag;
}
namespace PVR
{
class CPVRChannel;
class CPVRRecording;
class CPVRTimerInfoTag;
class CPVRRadioRDSInfoTag;
} // namespace PVR
namespace EPG
{
class CEpgInfoTag;
}

using CFileItemPtr = std::shared_ptr<CFileItem>;
using SharedFileItem = CFileItemPtr;

// The item record of the system: a list item plus its path, type tests and
// tags. Items are shared through CFileItemPtr; copying an item copies every
// field and deep-copies its video, music and picture tags.
class CFileItem : public CGUIListItem, public IArchivable, public ISerializable, public ISortable
{
public:
  CFileItem() = default;
  CFileItem(const CFileItem& item);
  // The list-item part copied; the rest as for a new item.
  explicit CFileItem(const CGUIListItem& item);
  explicit CFileItem(const std::string& label);
  explicit CFileItem(std::string&& label);
  // A folder path gets a trailing slash; the MIME type is filled without
  // asking any server.
  CFileItem(const std::string& path, bool isFolder);
  // A folder and share item for the source.
  explicit CFileItem(const CMediaSource& source);
  ~CFileItem() override;

  CFileItem& operator=(const CFileItem& item);
  // A new shared item with its counts in one block of the thread's run
  // (ItemAllocator.h): what a listing makes per row.
  template<typename... Arguments>
  static std::shared_ptr<CFileItem> MakeShared(Arguments&&... arguments);
  // Back to a new item: labels, path, art, properties, tags and flags.
  virtual void Reset();

  CFileItem* Clone() const override;
  // ".." also marks the parent folder (a folder kept on top of sorts).
  void SetLabel(const std::string& label) override;
  bool IsFileItem() const override { return true; }

  void Archive(CArchive& ar) override;
  void Serialize(CVariant& value) const override;
  void SerializeFields(const std::set<std::string>& fields, CVariant& value) const override;
  void ToSortable(SortItem& sortable, Field field) const override;
  // Every field of the set plus the label, special position and folder flag.
  void ToSortable(SortItem& sortable, const Fields& fields) const;
  // What a sort by label reads of the item, without a field map.
  void ToLabelKey(SortUtils::LabelKey& key) const;
  // What a sort by title reads of the item: the title its tags give, as
  // ToSortable writes it (into scratch, cleared first), as the key's label.
  void ToTitleKey(SortUtils::LabelKey& key, SortItem& scratch) const;
  // What a sort by sort title reads: the sort title, or the title without one.
  void ToSortTitleKey(SortUtils::LabelKey& key, SortItem& scratch) const;

  const std::string& GetPath() const { return m_strPath; }
  void SetPath(const std::string& path) { m_strPath = path; }
  void SetPath(std::string&& path) { m_strPath = std::move(path); }
  CURL GetURL() const;
  void SetURL(const CURL& url);
  void SetPathFromURL(const CURL& url);
  bool IsPath(const std::string& path) const { return m_strPath == path; }

  const std::string& GetMimeType() const { return m_mimetype.Get(); }
  void SetMimeType(const std::string& mimeType) { m_mimetype.Assign(mimeType, true); }
  // As SetIconImage(const CSharedText&).
  void SetMimeType(const CSharedText& mimeType) { m_mimetype = mimeType; }
  const CSharedText& GetSharedMimeType() const { return m_mimetype; }
  // Fills an empty MIME type: folders "x-directory/normal", else by
  // extension; with `lookUp` a web server may be asked, and only when the
  // content look-up is on.
  void FillInMimeType(bool lookUp = true);
  void SetContentLookup(bool enable) { m_doContentLookup = enable; }
  bool ContentLookup() const { return m_doContentLookup; }

  bool IsLabelPreformatted() const { return m_bLabelPreformatted; }
  void SetLabelPreformatted(bool on) { m_bLabelPreformatted = on; }
  // For a file, the label without its extension.
  void RemoveExtension();
  // For a file, the second label becomes its size in readable units.
  void SetFileSizeLabel();
  // An icon by kind when the item has none.
  void FillInDefaultIcon();

  bool IsParentFolder() const { return m_bIsParentFolder; }
  bool IsVirtualDirectoryRoot() const { return m_bIsFolder && m_strPath.empty(); }

  // Media kinds: MIME type first, then tags, then the advanced settings'
  // extension lists (none known until the settings register them).
  bool IsVideo() const;
  bool IsAudio() const;
  bool IsPicture() const;
  bool IsSubtitle() const;
  // '|'-separated extensions with dots, compared without regard to case.
  bool IsType(const char* extensions) const;

  bool IsInternetStream(bool strict = false) const;
  bool IsRSS() const;
  bool IsNFO() const;
  bool IsDiscImage() const;
  bool IsPythonScript() const;
  bool IsCBZ() const;
  bool IsCBR() const;
  bool IsDVDFile(bool vobs = true, bool ifos = true) const;
  bool IsBDFile() const;
  bool IsOpticalMediaFile() const;
  bool IsDVD() const;
  bool IsOnDVD() const;
  bool IsRemovable() const;
  bool IsPlugin() const;
  bool IsScript() const;
  bool IsAddonsPath() const;
  bool IsSourcesPath() const;
  bool IsMusicDb() const;
  bool IsVideoDb() const;
  bool IsSmartPlayList() const;
  bool IsLibraryFolder() const;

  // The "no tag" answers; see the tag declarations above.
  bool HasVideoInfoTag() const { return m_videoInfoTag != nullptr; }
  // Created on first use; null while the video library is not wired.
  CVideoInfoTag* GetVideoInfoTag();
  const CVideoInfoTag* GetVideoInfoTag() const { return m_videoInfoTag.get(); }
  // A file item for a tag naming a file, else a folder item for its folder;
  // the label is the tag's title when it has one.
  void SetFromVideoInfoTag(const CVideoInfoTag& tag);
  // The same, keeping the given tag instead of a copy: a library listing
  // builds one per row. A null tag leaves the item as it is.
  void SetFromVideoInfoTag(std::shared_ptr<CVideoInfoTag> tag);
  // A live-TV channel is shared with its groups, never copied.
  bool HasPVRChannelInfoTag() const { return m_rare != nullptr && m_rare->channel != nullptr; }
  const std::shared_ptr<PVR::CPVRChannel>& GetPVRChannelInfoTag() const
  {
    return m_rare != nullptr ? m_rare->channel : NoTag<PVR::CPVRChannel>();
  }
  void SetPVRChannelInfoTag(std::shared_ptr<PVR::CPVRChannel> channel)
  {
    if (channel != nullptr || m_rare != nullptr)
      Rare().channel = std::move(channel);
  }
  bool HasMusicInfoTag() const { return m_musicInfoTag != nullptr; }
  // Created on first use; null while the music library is not wired.
  MUSIC_INFO::CMusicInfoTag* GetMusicInfoTag();
  const MUSIC_INFO::CMusicInfoTag* GetMusicInfoTag() const { return m_musicInfoTag.get(); }
  // An audio item without a loaded tag reads it from its file; true when
  // the item then has a loaded tag.
  bool LoadMusicTag();
  // The cue sheet of the audio file: from a .cue file of its folder, or the
  // one its music tag embeds. Shared by the item's copies.
  bool HasCueDocument() const { return m_rare != nullptr && m_rare->cue != nullptr; }
  void SetCueDocument(const std::shared_ptr<CCueSheet>& cue)
  {
    if (cue != nullptr || m_rare != nullptr)
      Rare().cue = cue;
  }
  void LoadEmbeddedCue();
  // One item per track of the cue document that lies in this file, added to
  // scannedItems; true when tracks were added.
  bool LoadTracksFromCueDocument(CFileItemList& scannedItems);
  bool HasPictureInfoTag() const { return m_pictureInfoTag != nullptr; }
  // Created on first use; null while the pictures library is not wired.
  CPictureInfoTag* GetPictureInfoTag();
  const CPictureInfoTag* GetPictureInfoTag() const { return m_pictureInfoTag.get(); }
  // A recording or timer is shared with its collection, never copied.
  const std::shared_ptr<PVR::CPVRRecording>& GetPVRRecordingInfoTag() const
  {
    return m_rare != nullptr ? m_rare->recording : NoTag<PVR::CPVRRecording>();
  }
  bool HasPVRRecordingInfoTag() const { return m_rare != nullptr && m_rare->recording != nullptr; }
  void SetPVRRecordingInfoTag(std::shared_ptr<PVR::CPVRRecording> recording)
  {
    if (recording != nullptr || m_rare != nullptr)
      Rare().recording = std::move(recording);
  }
  const std::shared_ptr<PVR::CPVRTimerInfoTag>& GetPVRTimerInfoTag() const
  {
    return m_rare != nullptr ? m_rare->timer : NoTag<PVR::CPVRTimerInfoTag>();
  }
  bool HasPVRTimerInfoTag() const { return m_rare != nullptr && m_rare->timer != nullptr; }
  void SetPVRTimerInfoTag(std::shared_ptr<PVR::CPVRTimerInfoTag> timer)
  {
    if (timer != nullptr || m_rare != nullptr)
      Rare().timer = std::move(timer);
  }
  // The radio data of a playing radio channel, shared with its decoder.
  const std::shared_ptr<PVR::CPVRRadioRDSInfoTag>& GetRadioRDSTag() const
  {
    return m_rare != nullptr ? m_rare->radioRDS : NoTag<PVR::CPVRRadioRDSInfoTag>();
  }
  bool HasPVRRadioRDSInfoTag() const { return m_rare != nullptr && m_rare->radioRDS != nullptr; }
  void SetPVRRadioRDSInfoTag(std::shared_ptr<PVR::CPVRRadioRDSInfoTag> tag)
  {
    if (tag != nullptr || m_rare != nullptr)
      Rare().radioRDS = std::move(tag);
  }
  const std::shared_ptr<EPG::CEpgInfoTag>& GetEPGInfoTag() const;
  // A broadcast is shared with its guide, never copied.
  bool HasEPGInfoTag() const { return m_rare != nullptr && m_rare->broadcast != nullptr; }
  void SetEPGInfoTag(std::shared_ptr<EPG::CEpgInfoTag> broadcast)
  {
    if (broadcast != nullptr || m_rare != nullptr)
      Rare().broadcast = std::move(broadcast);
  }

  // Read and written directly by the item's users.
  bool m_bIsParentFolder = false;
  bool m_bCanQueue = true;
  bool m_bIsShareOrDrive = false;
  bool m_bIsAlbum = false;

  // Beside the other flags: no holes in a record made per listed row.
private:
  bool m_bLabelPreformatted = false;
  bool m_doContentLookup = true;

public:
  // The numbers side by side, eight to fill the words between the flags and
  // the date: set by listings of files, archives, songs and playlists.
  int m_iDriveType = 0; // as CMediaSource::DriveType
  int m_specialSort = 0; // a SortSpecial value
  int m_iprogramCount = 0;
  int m_idepth = 1;
  int m_startOffset = 0; // 1/75 s; -1 resumes from the stored resume point
  int m_startPartNumber = 1;
  int m_endOffset = 0;
  int m_playlistOrder = 0; // the unshuffled position
  CDateTime m_dateTime;
  int64_t m_dwSize = 0; // bytes; streams hold their bit rate in kbit/s

  // A title apart from the label: streams, discs and remote servers give one.
  const std::string& GetTitle() const { return m_rare != nullptr ? m_rare->title : NoText(); }
  void SetTitle(std::string title) { SetRareText(&RareTags::title, std::move(title)); }
  // The lock of a source or playlist entry: its mode, its state (as
  // CMediaSource::LockState) and the wrong codes given since it last opened.
  int GetLockMode() const { return m_rare != nullptr ? m_rare->lockMode : 0; }
  void SetLockMode(int mode) { SetRareNumber(&RareTags::lockMode, mode); }
  int GetLockState() const { return m_rare != nullptr ? m_rare->lockState : 0; }
  void SetLockState(int state) { SetRareNumber(&RareTags::lockState, state); }
  int GetBadPasswordCount() const { return m_rare != nullptr ? m_rare->badPasswordCount : 0; }
  void SetBadPasswordCount(int count) { SetRareNumber(&RareTags::badPasswordCount, count); }

  // The disc label of a source, the extra line of a playlist entry and the
  // lock code of a source or entry.
  const std::string& GetDVDLabel() const { return m_rare != nullptr ? m_rare->dvdLabel : NoText(); }
  void SetDVDLabel(std::string label) { SetRareText(&RareTags::dvdLabel, std::move(label)); }
  const std::string& GetExtraInfo() const
  {
    return m_rare != nullptr ? m_rare->extraInfo : NoText();
  }
  void SetExtraInfo(std::string info) { SetRareText(&RareTags::extraInfo, std::move(info)); }
  const std::string& GetLockCode() const { return m_rare != nullptr ? m_rare->lockCode : NoText(); }
  void SetLockCode(std::string code) { SetRareText(&RareTags::lockCode, std::move(code)); }

private:
  // The shared tags, the texts and the lock few items hold, kept apart:
  // every listed item is made, copied and freed without them.
  struct RareTags
  {
    std::string dvdLabel;
    std::string extraInfo;
    std::string lockCode;
    std::string title;
    // Zero when unset, as a new item's.
    int lockMode = 0;
    int lockState = 0;
    int badPasswordCount = 0;
    std::shared_ptr<CCueSheet> cue;
    std::shared_ptr<PVR::CPVRChannel> channel;
    std::shared_ptr<PVR::CPVRRecording> recording;
    std::shared_ptr<PVR::CPVRTimerInfoTag> timer;
    std::shared_ptr<EPG::CEpgInfoTag> broadcast;
    std::shared_ptr<PVR::CPVRRadioRDSInfoTag> radioRDS;
  };
  template<typename Tag>
  static const std::shared_ptr<Tag>& NoTag()
  {
    static const std::shared_ptr<Tag> none;
    return none;
  }
  RareTags& Rare()
  {
    if (m_rare == nullptr)
      m_rare = std::make_unique<RareTags>();
    return *m_rare;
  }
  static const std::string& NoText()
  {
    static const std::string none;
    return none;
  }
  void SetRareText(std::string RareTags::*text, std::string value)
  {
    if (!value.empty() || m_rare != nullptr)
      Rare().*text = std::move(value);
  }
  void SetRareNumber(int RareTags::*number, int value)
  {
    if (value != 0 || m_rare != nullptr)
      Rare().*number = value;
  }

  void CopyFileItemPart(const CFileItem& item);
  void SetFromVideoTag(const VideoTagItemFields& fields, std::shared_ptr<CVideoInfoTag> tag);
  void MarkParentFolder();
  // The special place of a sort: the "specialsort" property over the item's own.
  int SpecialSort() const;

  std::string m_strPath;
  // Of a small set: shared by the items of a listing.
  CSharedText m_mimetype;

  // Owned by this item alone (copies are deep); shared only for their
  // deleters, which the music, video and pictures libraries supply.
  std::shared_ptr<MUSIC_INFO::CMusicInfoTag> m_musicInfoTag;
  std::shared_ptr<CVideoInfoTag> m_videoInfoTag;
  std::shared_ptr<CPictureInfoTag> m_pictureInfoTag;
  std::unique_ptr<RareTags> m_rare;
};

template<typename... Arguments>
CFileItemPtr CFileItem::MakeShared(Arguments&&... arguments)
{
  return std::allocate_shared<CFileItem>(CItemAllocator<CFileItem>(),
                                         std::forward<Arguments>(arguments)...);
}
