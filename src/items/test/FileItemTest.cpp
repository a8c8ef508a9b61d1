#include "items/FileItem.h"

#include "core/Archive.h"
#include "core/Variant.h"
#include "items/MediaSource.h"
#include "items/SortUtils.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/MemoryArchiveFile.h"
#include "testsupport/ScopedExtensionLists.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using testsupport::CMemoryArchiveFile;

// The lists the advanced settings give.
testsupport::ExtensionLists SettingsLists()
{
  return {".avi|.mkv", ".mp3|.flac", ".jpg|.png", ".srt"};
}

CFileItem FullItem()
{
  CFileItem item("/media/Film.avi", false);
  item.SetLabel("Film");
  item.SetLabel2("2 GB");
  item.SetArt("thumb", "t.jpg");
  item.SetProperty("Addon.ID", "plugin.video.x");
  item.SetMimeType("video/x-msvideo");
  item.SetLabelPreformatted(true);
  item.SetContentLookup(false);
  item.m_bIsShareOrDrive = true;
  item.m_bCanQueue = false;
  item.m_bIsAlbum = true;
  item.m_iDriveType = CMediaSource::DriveTypeRemote;
  item.m_dateTime = CDateTime(2016, 10, 28, 12, 30, 15);
  item.m_dwSize = 2000000000LL * 3;
  item.SetDVDLabel("DISC");
  item.SetTitle("Title");
  item.SetExtraInfo("Channel: 5");
  item.m_specialSort = SortSpecialOnBottom;
  item.m_iprogramCount = 12;
  item.m_idepth = 8;
  item.m_startOffset = -1;
  item.m_startPartNumber = 2;
  item.m_endOffset = 750;
  item.m_playlistOrder = 4;
  item.SetLockMode(1);
  item.SetLockCode("1234");
  item.SetLockState(CMediaSource::LockStateLocked);
  item.SetBadPasswordCount(2);
  return item;
}

void ExpectSameFileItem(const CFileItem& expected, const CFileItem& actual)
{
  EXPECT_EQ(expected.GetPath(), actual.GetPath());
  EXPECT_EQ(expected.GetLabel(), actual.GetLabel());
  EXPECT_EQ(expected.GetLabel2(), actual.GetLabel2());
  EXPECT_EQ(expected.GetArt(), actual.GetArt());
  EXPECT_EQ(expected.GetProperty("Addon.ID").asString(), actual.GetProperty("addon.id").asString());
  EXPECT_EQ(expected.GetMimeType(), actual.GetMimeType());
  EXPECT_EQ(expected.IsLabelPreformatted(), actual.IsLabelPreformatted());
  EXPECT_EQ(expected.ContentLookup(), actual.ContentLookup());
  EXPECT_EQ(expected.m_bIsFolder, actual.m_bIsFolder);
  EXPECT_EQ(expected.m_bIsParentFolder, actual.m_bIsParentFolder);
  EXPECT_EQ(expected.m_bIsShareOrDrive, actual.m_bIsShareOrDrive);
  EXPECT_EQ(expected.m_bCanQueue, actual.m_bCanQueue);
  EXPECT_EQ(expected.m_bIsAlbum, actual.m_bIsAlbum);
  EXPECT_EQ(expected.m_iDriveType, actual.m_iDriveType);
  EXPECT_EQ(expected.m_dateTime, actual.m_dateTime);
  EXPECT_EQ(expected.m_dateTime.IsValid(), actual.m_dateTime.IsValid());
  EXPECT_EQ(expected.m_dwSize, actual.m_dwSize);
  EXPECT_EQ(expected.GetDVDLabel(), actual.GetDVDLabel());
  EXPECT_EQ(expected.GetTitle(), actual.GetTitle());
  EXPECT_EQ(expected.GetExtraInfo(), actual.GetExtraInfo());
  EXPECT_EQ(expected.m_specialSort, actual.m_specialSort);
  EXPECT_EQ(expected.m_iprogramCount, actual.m_iprogramCount);
  EXPECT_EQ(expected.m_idepth, actual.m_idepth);
  EXPECT_EQ(expected.m_startOffset, actual.m_startOffset);
  EXPECT_EQ(expected.m_startPartNumber, actual.m_startPartNumber);
  EXPECT_EQ(expected.m_endOffset, actual.m_endOffset);
  EXPECT_EQ(expected.m_playlistOrder, actual.m_playlistOrder);
  EXPECT_EQ(expected.GetLockMode(), actual.GetLockMode());
  EXPECT_EQ(expected.GetLockCode(), actual.GetLockCode());
  EXPECT_EQ(expected.GetLockState(), actual.GetLockState());
  EXPECT_EQ(expected.GetBadPasswordCount(), actual.GetBadPasswordCount());
}

// The item's archive bytes into `file`; false when the archive failed.
bool Store(CFileItem& item, CMemoryArchiveFile& file)
{
  CArchive ar(&file, CArchive::store);
  item.Archive(ar);
  ar.FlushBuffer();
  return !ar.HasFailed();
}

} // namespace

TEST(FileItemTest, Construction)
{
  const CFileItem empty;
  EXPECT_FALSE(empty.m_bIsFolder);
  EXPECT_TRUE(empty.GetPath().empty());
  EXPECT_TRUE(empty.IsFileItem());
  EXPECT_FALSE(empty.HasVideoInfoTag());
  EXPECT_FALSE(empty.HasPVRChannelInfoTag());
  EXPECT_EQ(nullptr, empty.GetEPGInfoTag());

  const CFileItem labelled("A label");
  EXPECT_EQ("A label", labelled.GetLabel());
  EXPECT_EQ(L"A label", labelled.GetSortLabel());
  EXPECT_FALSE(labelled.IsParentFolder());
  // An empty label leaves the sort label to the first label set later.
  CFileItem unlabelled{std::string()};
  EXPECT_TRUE(unlabelled.GetSortLabel().empty());
  unlabelled.SetLabel("Later");
  EXPECT_EQ(L"Later", unlabelled.GetSortLabel());

  const CFileItem folder("/media/movies", true);
  EXPECT_EQ("/media/movies/", folder.GetPath());
  EXPECT_EQ("x-directory/normal", folder.GetMimeType());
  EXPECT_EQ("smb://host/share/", CFileItem("smb://host/share", true).GetPath());

  const CFileItem file("/media/song.mp3", false);
  EXPECT_EQ("/media/song.mp3", file.GetPath());
  EXPECT_EQ("audio/mpeg3", file.GetMimeType());

  // A web file is typed by its extension: construction asks no server.
  EXPECT_EQ("audio/mpeg3", CFileItem("http://host/a.mp3", false).GetMimeType());
  EXPECT_EQ("video/x-matroska", CFileItem("smb://host/share/a.MKV?x=y.mp3", false).GetMimeType());
}

TEST(FileItemTest, ParentFolderLabel)
{
  const std::string dots = "..";
  for (const CFileItem& parent : {CFileItem(dots), CFileItem(std::string(".."))})
  {
    EXPECT_TRUE(parent.IsParentFolder());
    EXPECT_TRUE(parent.m_bIsFolder);
    EXPECT_TRUE(parent.IsLabelPreformatted());
    EXPECT_EQ(SortSpecialOnTop, parent.m_specialSort);
  }

  CFileItem item;
  item.SetLabel("..");
  EXPECT_TRUE(item.IsParentFolder());
  EXPECT_TRUE(item.m_bIsFolder);
}

TEST(FileItemTest, FromMediaSource)
{
  CMediaSource source;
  source.FromNameAndPaths("Movies", {"smb://nas/movies"});
  source.thumbnail = "special://thumb.png";
  source.mediaLabel = "Label";
  source.hasLock = CMediaSource::LockStateLocked;
  source.lockMode = 1;
  source.lockCode = "42";
  source.badPasswordCount = 3;

  const CFileItem item(source);
  EXPECT_TRUE(item.m_bIsFolder);
  EXPECT_TRUE(item.m_bIsShareOrDrive);
  EXPECT_EQ("smb://nas/movies/", item.GetPath());
  EXPECT_EQ("Movies", item.GetLabel());
  EXPECT_TRUE(item.IsLabelPreformatted());
  EXPECT_EQ("special://thumb.png", item.GetArt("thumb"));
  EXPECT_EQ(CMediaSource::DriveTypeRemote, item.m_iDriveType);
  EXPECT_EQ(CMediaSource::LockStateLocked, item.GetLockState());
  EXPECT_EQ(1, item.GetLockMode());
  EXPECT_EQ("42", item.GetLockCode());
  EXPECT_EQ(3, item.GetBadPasswordCount());
  EXPECT_EQ("Label", item.GetDVDLabel());
}

TEST(FileItemTest, CopyAssignCloneAndReset)
{
  const CFileItem original = FullItem();
  const CFileItem copy(original);
  ExpectSameFileItem(original, copy);

  CFileItem assigned;
  assigned = original;
  ExpectSameFileItem(original, assigned);

  std::unique_ptr<CFileItem> clone(original.Clone());
  ExpectSameFileItem(original, *clone);

  CGUIListItem listItem;
  listItem.SetLabel("list");
  listItem.SetProperty("p", 1);
  const CFileItem fromListItem(listItem);
  EXPECT_EQ("list", fromListItem.GetLabel());
  EXPECT_EQ(1, fromListItem.GetProperty("p").asInteger());
  EXPECT_TRUE(fromListItem.GetPath().empty());

  CFileItem reset = FullItem();
  reset.Reset();
  ExpectSameFileItem(CFileItem(), reset);
  EXPECT_TRUE(reset.GetSortLabel().empty());
  EXPECT_TRUE(reset.GetProperties().empty());
}

TEST(FileItemTest, ArchiveRoundTrip)
{
  CFileItem original = FullItem();
  CMemoryArchiveFile file;
  ASSERT_TRUE(Store(original, file));
  CFileItem loaded;
  CArchive ar(&file, CArchive::load);
  loaded.Archive(ar);
  ASSERT_FALSE(ar.HasFailed());
  ExpectSameFileItem(original, loaded);
}

// The fields kept apart from the item each travel alone: an item holding
// only one of them copies, archives and resets it like any other field.
TEST(FileItemTest, FieldsKeptApartTravelAlone)
{
  struct Case
  {
    const char* name;
    void (*set)(CFileItem& item);
  };
  const Case cases[] = {
      {"title", [](CFileItem& item) { item.SetTitle("Title"); }},
      {"lock mode", [](CFileItem& item) { item.SetLockMode(2); }},
      {"lock state", [](CFileItem& item) { item.SetLockState(CMediaSource::LockStateLocked); }},
      {"bad codes", [](CFileItem& item) { item.SetBadPasswordCount(5); }},
      {"lock code", [](CFileItem& item) { item.SetLockCode("77"); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CFileItem original("/media/a.avi", false);
    c.set(original);

    const CFileItem copy(original);
    ExpectSameFileItem(original, copy);
    CFileItem assigned = FullItem();
    assigned = original;
    ExpectSameFileItem(original, assigned);

    CMemoryArchiveFile file;
    ASSERT_TRUE(Store(original, file));
    // Loading merges art and properties, so only the fields at stake are set.
    CFileItem loaded;
    loaded.SetTitle("Old");
    loaded.SetLockMode(9);
    loaded.SetLockState(CMediaSource::LockStateOpen);
    loaded.SetBadPasswordCount(7);
    loaded.SetLockCode("old");
    CArchive ar(&file, CArchive::load);
    loaded.Archive(ar);
    ASSERT_FALSE(ar.HasFailed());
    ExpectSameFileItem(original, loaded);

    CFileItem reset(original);
    reset.Reset();
    ExpectSameFileItem(CFileItem(), reset);
    // Set back to the new item's value, a field reads as unset.
    CFileItem cleared(original);
    cleared.SetTitle("");
    cleared.SetLockMode(0);
    cleared.SetLockState(0);
    cleared.SetBadPasswordCount(0);
    cleared.SetLockCode("");
    ExpectSameFileItem(CFileItem("/media/a.avi", false), cleared);
  }
}

TEST(FileItemTest, SerializeNamesTheFields)
{
  CVariant value;
  FullItem().Serialize(value);
  EXPECT_EQ("/media/Film.avi", value["strPath"].asString());
  EXPECT_EQ("2016-10-28 12:30:15", value["lastmodified"].asString());
  EXPECT_FALSE(value["dateTime"].asString().empty());
  EXPECT_EQ(6000000000LL, value["size"].asInteger());
  EXPECT_EQ("DISC", value["DVDLabel"].asString());
  EXPECT_EQ("Title", value["title"].asString());
  EXPECT_EQ("video/x-msvideo", value["mimetype"].asString());
  EXPECT_EQ("Channel: 5", value["extrainfo"].asString());

  CVariant undated;
  CFileItem().Serialize(undated);
  EXPECT_EQ("", undated["lastmodified"].asString());
}

TEST(FileItemTest, ToSortableSuppliesTheListFields)
{
  const CFileItem item = FullItem();
  SortItem sortable;
  item.ToSortable(sortable, Fields{FieldPath, FieldSize, FieldDate, FieldStartOffset,
                                   FieldProgramCount, FieldDriveType});
  EXPECT_EQ("Film", sortable[FieldLabel].asString());
  EXPECT_FALSE(sortable[FieldFolder].asBoolean());
  EXPECT_EQ(SortSpecialOnBottom, sortable[FieldSortSpecial].asInteger());
  EXPECT_EQ("/media/Film.avi", sortable[FieldPath].asString());
  EXPECT_EQ(6000000000LL, sortable[FieldSize].asInteger());
  EXPECT_EQ("2016-10-28 12:30:15", sortable[FieldDate].asString());
  EXPECT_EQ(-1, sortable[FieldStartOffset].asInteger());
  EXPECT_EQ(12, sortable[FieldProgramCount].asInteger());
  EXPECT_EQ(CMediaSource::DriveTypeRemote, sortable[FieldDriveType].asInteger());

  CFileItem top;
  top.SetProperty("specialsort", "top");
  SortItem special;
  top.ToSortable(special, Fields{});
  EXPECT_EQ(SortSpecialOnTop, special[FieldSortSpecial].asInteger());
}

TEST(FileItemTest, PathTests)
{
  struct Case
  {
    const char* path;
    bool (CFileItem::*test)() const;
    bool expected;
  };
  const Case cases[] = {
      {"rss://host/feed", &CFileItem::IsRSS, true},
      {"/feeds/news.RSS", &CFileItem::IsRSS, true},
      {"/feeds/news.xml", &CFileItem::IsRSS, false},
      {"/m/movie.nfo", &CFileItem::IsNFO, true},
      {"/m/disc.ISO", &CFileItem::IsDiscImage, true},
      {"/m/disc.nrg", &CFileItem::IsDiscImage, true},
      {"/m/disc.bin", &CFileItem::IsDiscImage, false},
      {"/m/run.py", &CFileItem::IsPythonScript, true},
      {"/m/comic.cbz", &CFileItem::IsCBZ, true},
      {"/m/comic.cbr", &CFileItem::IsCBR, true},
      {"/m/BDMV/index.bdmv", &CFileItem::IsBDFile, true},
      {"/m/BDMV/MovieObject.bdmv", &CFileItem::IsBDFile, true},
      {"/m/BDMV/other.bdmv", &CFileItem::IsBDFile, false},
      {"/m/VIDEO_TS/VIDEO_TS.IFO", &CFileItem::IsOpticalMediaFile, true},
      {"/m/VIDEO_TS/VTS_01_0.IFO", &CFileItem::IsOpticalMediaFile, true},
      {"/m/VIDEO_TS/VTS_01_1.VOB", &CFileItem::IsOpticalMediaFile, false},
      {"musicdb://albums/", &CFileItem::IsMusicDb, true},
      {"videodb://movies/", &CFileItem::IsVideoDb, true},
      {"videodb://movies/", &CFileItem::IsMusicDb, false},
      {"special://profile/playlists/video/a.xsp", &CFileItem::IsSmartPlayList, true},
      {"plugin://plugin.video.x/", &CFileItem::IsPlugin, true},
      {"script://script.x/", &CFileItem::IsScript, true},
      {"addons://sources/", &CFileItem::IsAddonsPath, true},
      {"sources://video/", &CFileItem::IsSourcesPath, true},
      {"/m/file.avi", &CFileItem::IsSourcesPath, false},
  };
  for (const Case& c : cases)
  {
    const CFileItem item(c.path, false);
    EXPECT_EQ(c.expected, (item.*c.test)()) << c.path;
  }
}

TEST(FileItemTest, DVDFileFlags)
{
  const CFileItem vob("/m/VIDEO_TS/VTS_01_1.VOB", false);
  EXPECT_TRUE(vob.IsDVDFile(true, true));
  EXPECT_FALSE(vob.IsDVDFile(false, true));
  const CFileItem ifo("/m/VIDEO_TS/VTS_01_0.IFO", false);
  EXPECT_TRUE(ifo.IsDVDFile(false, true));
  EXPECT_FALSE(ifo.IsDVDFile(true, false));
  EXPECT_FALSE(CFileItem("/m/xVTS_01_0.IFO", false).IsDVDFile());
}

TEST(FileItemTest, PropertyDrivenTests)
{
  CFileItem item("http://host/dir/", true);
  EXPECT_TRUE(item.IsInternetStream());
  item.SetProperty("IsHTTPDirectory", true);
  EXPECT_FALSE(item.IsInternetStream());
  EXPECT_TRUE(item.IsInternetStream(true));

  CFileItem playlist("videodb://movies/", true);
  EXPECT_FALSE(playlist.IsSmartPlayList());
  playlist.SetProperty("library.smartplaylist", true);
  EXPECT_TRUE(playlist.IsSmartPlayList());

  CFileItem filter("/m/", true);
  filter.SetProperty("library.filter", true);
  EXPECT_TRUE(filter.IsLibraryFolder());

  CFileItem root;
  root.m_bIsFolder = true;
  EXPECT_TRUE(root.IsVirtualDirectoryRoot());
  EXPECT_FALSE(CFileItem("/m/", true).IsVirtualDirectoryRoot());

  CFileItem optical("/m/a.avi", false);
  EXPECT_FALSE(optical.IsRemovable());
  optical.m_iDriveType = CMediaSource::DriveTypeOptical;
  EXPECT_TRUE(optical.IsDVD());
  EXPECT_TRUE(optical.IsRemovable());
}

TEST(FileItemTest, MediaKindsByMimeTypeAndExtension)
{
  struct Case
  {
    const char* path;
    const char* mime;
    bool video;
    bool audio;
    bool picture;
  };
  const Case cases[] = {
      {"/m/a.avi", "", true, false, false},          {"/m/a.MKV", "", true, false, false},
      {"/m/a.flac", "", false, true, false},         {"/m/a.jpg", "", false, false, true},
      {"/m/a.bin", "video/mp4", true, false, false}, {"/m/a.avi", "audio/mpeg", false, true, false},
      {"/m/a.bin", "image/png", false, false, true}, {"/m/a.bin", "", false, false, false},
  };
  {
    testsupport::CScopedExtensionLists lists(SettingsLists());
    for (const Case& c : cases)
    {
      CFileItem item(c.path, false);
      item.SetMimeType(c.mime);
      EXPECT_EQ(c.video, item.IsVideo()) << c.path << " " << c.mime;
      EXPECT_EQ(c.audio, item.IsAudio()) << c.path << " " << c.mime;
      EXPECT_EQ(c.picture, item.IsPicture()) << c.path << " " << c.mime;
    }
    EXPECT_TRUE(CFileItem("/m/a.srt", false).IsSubtitle());
  }
  // Without the settings' lists only MIME types tell.
  CFileItem avi("/m/a.avi", false);
  avi.SetMimeType("");
  EXPECT_FALSE(avi.IsVideo());
}

TEST(FileItemTest, LabelHelpers)
{
  CFileItem script("/m/run.py", false);
  script.SetLabel("run.py");
  script.RemoveExtension();
  EXPECT_EQ("run", script.GetLabel());

  CFileItem folder("/m/run.py/", true);
  folder.SetLabel("run.py");
  folder.RemoveExtension();
  EXPECT_EQ("run.py", folder.GetLabel());

  CFileItem sized("/m/a.bin", false);
  sized.m_dwSize = 2048;
  sized.SetFileSizeLabel();
  EXPECT_FALSE(sized.GetLabel2().empty());

  // Playlists are in the media lists and may carry a media MIME type; they
  // still show as playlists.
  testsupport::CScopedExtensionLists lists(SettingsLists());
  struct IconCase
  {
    CFileItem item;
    const char* mime;
    const char* icon;
  };
  IconCase icons[] = {
      {CFileItem(".."), nullptr, "DefaultFolderBack.png"},
      {CFileItem("/m/", true), nullptr, "DefaultFolder.png"},
      {CFileItem("/m/a.bin", false), nullptr, "DefaultFile.png"},
      {CFileItem("/m/a.mp3", false), nullptr, "DefaultAudio.png"},
      {CFileItem("/m/a.m3u", false), nullptr, "DefaultPlaylist.png"},
      {CFileItem("/m/a.PLS", false), "audio/x-scpls", "DefaultPlaylist.png"},
      {CFileItem("/m/a.asx", false), nullptr, "DefaultPlaylist.png"},
      {CFileItem("/m/a.xsp", false), nullptr, "DefaultPlaylist.png"},
      {CFileItem("/m/list.m3u/", true), nullptr, "DefaultFolder.png"},
  };
  for (IconCase& c : icons)
  {
    if (c.mime != nullptr)
      c.item.SetMimeType(c.mime);
    c.item.FillInDefaultIcon();
    EXPECT_EQ(c.icon, c.item.GetIconImage()) << c.item.GetPath();
  }
  CFileItem own("/m/a.bin", false);
  own.SetIconImage("mine.png");
  own.FillInDefaultIcon();
  EXPECT_EQ("mine.png", own.GetIconImage());
}

TEST(FileItemTest, UrlRoundTrip)
{
  CFileItem item;
  item.SetURL(CURL("smb://user:pass@host/share/file.avi"));
  EXPECT_EQ("smb://user:pass@host/share/file.avi", item.GetPath());
  EXPECT_EQ("host", item.GetURL().GetHostName());
  item.SetPathFromURL(CURL("/local/file.avi"));
  EXPECT_EQ("/local/file.avi", item.GetPath());
}

namespace
{

// A stand-in for a tag class the test does not link: only its address is used.
template<typename Tag>
std::shared_ptr<Tag> StandIn(const std::shared_ptr<int>& owner)
{
  return std::shared_ptr<Tag>(owner, reinterpret_cast<Tag*>(owner.get()));
}

} // namespace

// The live-TV, guide and cue tags are shared by an item's copies, and
// clearing or resetting an item drops them without touching the copies.
TEST(FileItemTest, SharedTagsFollowCopiesAndClears)
{
  const auto owner = std::make_shared<int>(0);
  CFileItem item("pvr://channels/tv/1.pvr", false);
  EXPECT_FALSE(item.HasPVRChannelInfoTag());
  EXPECT_EQ(nullptr, item.GetEPGInfoTag());
  item.SetPVRTimerInfoTag(nullptr); // clearing what is not there keeps it so
  EXPECT_FALSE(item.HasPVRTimerInfoTag());

  item.SetPVRChannelInfoTag(StandIn<PVR::CPVRChannel>(owner));
  item.SetPVRRecordingInfoTag(StandIn<PVR::CPVRRecording>(owner));
  item.SetEPGInfoTag(StandIn<EPG::CEpgInfoTag>(owner));
  item.SetCueDocument(StandIn<CCueSheet>(owner));
  EXPECT_TRUE(item.HasPVRChannelInfoTag());
  EXPECT_TRUE(item.HasPVRRecordingInfoTag());
  EXPECT_FALSE(item.HasPVRTimerInfoTag());
  EXPECT_FALSE(item.HasPVRRadioRDSInfoTag());
  EXPECT_TRUE(item.HasEPGInfoTag());
  EXPECT_TRUE(item.HasCueDocument());

  CFileItem copy(item);
  CFileItem assigned;
  assigned.SetPVRTimerInfoTag(StandIn<PVR::CPVRTimerInfoTag>(owner));
  assigned = item;
  for (const CFileItem* c : {&copy, &assigned})
  {
    EXPECT_EQ(item.GetPVRChannelInfoTag(), c->GetPVRChannelInfoTag());
    EXPECT_EQ(item.GetPVRRecordingInfoTag(), c->GetPVRRecordingInfoTag());
    EXPECT_EQ(item.GetEPGInfoTag(), c->GetEPGInfoTag());
    EXPECT_TRUE(c->HasCueDocument());
    EXPECT_FALSE(c->HasPVRTimerInfoTag());
  }

  item.SetPVRChannelInfoTag(nullptr);
  EXPECT_FALSE(item.HasPVRChannelInfoTag());
  EXPECT_TRUE(copy.HasPVRChannelInfoTag());
  assigned = CFileItem();
  EXPECT_FALSE(assigned.HasPVRRecordingInfoTag());
  EXPECT_FALSE(assigned.HasCueDocument());
  copy.Reset();
  EXPECT_FALSE(copy.HasEPGInfoTag());
  EXPECT_TRUE(item.HasEPGInfoTag());
  // The owner, and the recording, guide and cue the item still holds: the
  // copies released theirs.
  EXPECT_EQ(4, owner.use_count());
}

// MIME types read back as set however many kinds a program meets: those
// beyond the shared ones are kept by the item.
TEST(FileItemTest, EveryMimeTypeReadsBackAsSet)
{
  std::vector<CFileItem> items;
  for (int i = 0; i < 600; ++i)
  {
    CFileItem item;
    item.SetMimeType("application/x-kind-" + std::to_string(i));
    items.push_back(item);
  }
  for (int i = 0; i < 600; ++i)
  {
    const std::string expected = "application/x-kind-" + std::to_string(i);
    ASSERT_EQ(expected, items[i].GetMimeType());
    CMemoryArchiveFile file;
    ASSERT_TRUE(Store(items[i], file));
    CFileItem loaded;
    loaded.SetMimeType("video/x-matroska");
    {
      CArchive ar(&file, CArchive::load);
      loaded.Archive(ar);
    }
    ASSERT_EQ(expected, loaded.GetMimeType());
  }
  CFileItem folder("/media/films", true);
  CFileItem copy = folder;
  folder.SetMimeType("");
  EXPECT_EQ("x-directory/normal", copy.GetMimeType());
  EXPECT_TRUE(folder.GetMimeType().empty());
}
