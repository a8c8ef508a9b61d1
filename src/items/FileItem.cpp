/*
 * Builds, copies, classifies, stores and sorts the items that listings are made of. The MIME type,
 * the tags and the path's extension together decide an item's kind, and the kind decides its
 * default icon, so these should be set before an icon is filled in. The music, video and picture
 * tags are handled through tables of functions, because their classes are only declared here.
 * Texts, lock data and shared tags that few items have sit in a separate block, made when one of
 * them is first set.
 */
#include "items/FileItem.h"

#include "core/Archive.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/MediaSource.h"
#include "items/MusicTagServices.h"
#include "items/PictureTagServices.h"
#include "items/SortUtils.h"
#include "items/VideoTagServices.h"
#include "paths/MimeTypes.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <map>
#include <set>
#include <string>

namespace
{

bool HasListedExtension(const std::string& path, const std::string& extensions)
{
  // An empty list answers no, so before the settings register their extensions no file gets its
  // kind this way.
  return !extensions.empty() && PathUtils::HasExtension(path, extensions);
}

std::string LowerFileName(const std::string& path)
{
  std::string name = PathUtils::GetFileName(path);
  TextUtils::ToLower(name);
  return name;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
  return TextUtils::StartsWithNoCase(text, prefix);
}

// The playlist readers' own test, by extension or by MIME type (their
// library builds on this one, so the test is held here as well), and smart
// playlists. A live stream's ".m3u8" is a video, not a list.
bool IsPlaylistFile(const CFileItem& item)
{
  static const std::string extensions = ".m3u|.b4s|.pls|.strm|.wpl|.asx|.ram|.url|.pxml|.xsp";
  static const std::string liveStream = ".m3u8";
  if (PathUtils::HasExtension(item.GetPath(), extensions))
    return true;
  // From here the MIME type decides, for a path whose extension says nothing.
  const std::string& mime = item.GetMimeType();
  if (!TextUtils::EqualsNoCase(mime.c_str(), "audio/x-pn-realaudio") &&
      !TextUtils::EqualsNoCase(mime.c_str(), "playlist") &&
      !TextUtils::EqualsNoCase(mime.c_str(), "audio/x-mpegurl"))
    return false;
  // A local ".m3u8" with one of these MIME types is still a list. The test is the non-strict one,
  // so an item with the "IsHTTPDirectory" property does not count as a stream either.
  return !PathUtils::HasExtension(item.GetPath(), liveStream) || !item.IsInternetStream();
}

} // namespace

// Member by member: directory caches copy every item of a listing, and
// building each field first only to overwrite it doubles the work.
CFileItem::CFileItem(const CFileItem& item) : CGUIListItem(item)
{
  CopyFileItemPart(item);
}

CFileItem::CFileItem(const CGUIListItem& item) : CGUIListItem(item) {}

// Copies the label and hands it to the constructor below, so the ".." test is written once for
// both.
CFileItem::CFileItem(const std::string& label) : CFileItem(std::string(label)) {}

CFileItem::CFileItem(std::string&& label) : CGUIListItem(std::move(label))
{
  // The argument has been moved from, so the stored label is read. The base constructor cannot
  // reach this class's SetLabel, which is why ".." needs a test of its own here.
  if (GetLabel() == "..")
    MarkParentFolder();
}

CFileItem::CFileItem(const std::string& path, bool isFolder) : m_strPath(path)
{
  m_bIsFolder = isFolder;
  // An empty path stays empty: IsVirtualDirectoryRoot knows the root by a folder flag with no
  // path, and a slash would hide it.
  if (isFolder && !m_strPath.empty())
    PathUtils::AddSlashAtEnd(m_strPath);
  FillInMimeType(false);
}

CFileItem::CFileItem(const CMediaSource& source)
{
  m_bIsFolder = true;
  m_bIsShareOrDrive = true;
  m_strPath = source.path;
  // IsRSS reads the path, so the path has to be set first; the MIME type is still empty here,
  // which leaves the scheme and the extension to decide. A feed keeps its address as given, since
  // a slash after ".rss" would change it.
  if (!IsRSS() && !m_strPath.empty())
    PathUtils::AddSlashAtEnd(m_strPath);
  SetLabel(source.name);
  SetDVDLabel(source.mediaLabel);
  m_iDriveType = source.driveType;
  SetLockMode(source.lockMode);
  SetLockCode(source.lockCode);
  SetLockState(source.hasLock);
  SetBadPasswordCount(source.badPasswordCount);
  if (!source.thumbnail.empty())
    SetArt("thumb", source.thumbnail);
  SetLabelPreformatted(true);
  FillInMimeType(false);
}

CFileItem::~CFileItem() = default;

CFileItem& CFileItem::operator=(const CFileItem& item)
{
  if (&item == this)
    return *this;
  CGUIListItem::operator=(item);
  CopyFileItemPart(item);
  return *this;
}

// Serves the copy constructor and the assignment, so the target may already hold tags, and each
// tag branch also clears what the source lacks. A field added to the class needs a line here, or
// copies will not carry it; a field added to RareTags is copied with its block.
void CFileItem::CopyFileItemPart(const CFileItem& item)
{
  m_bIsParentFolder = item.m_bIsParentFolder;
  m_bCanQueue = item.m_bCanQueue;
  m_bIsShareOrDrive = item.m_bIsShareOrDrive;
  m_bIsAlbum = item.m_bIsAlbum;
  m_iDriveType = item.m_iDriveType;
  m_dateTime = item.m_dateTime;
  m_dwSize = item.m_dwSize;
  m_specialSort = item.m_specialSort;
  m_iprogramCount = item.m_iprogramCount;
  m_idepth = item.m_idepth;
  m_startOffset = item.m_startOffset;
  m_startPartNumber = item.m_startPartNumber;
  m_endOffset = item.m_endOffset;
  m_playlistOrder = item.m_playlistOrder;
  m_strPath = item.m_strPath;
  m_mimetype = item.m_mimetype;
  m_bLabelPreformatted = item.m_bLabelPreformatted;
  m_doContentLookup = item.m_doContentLookup;
  if (item.m_musicInfoTag != nullptr)
    m_musicInfoTag = GetServices<MusicTagServices>()->copy(*item.m_musicInfoTag);
  else if (m_musicInfoTag != nullptr)
    m_musicInfoTag.reset();
  if (item.m_videoInfoTag != nullptr)
  {
    // A tag no one else holds takes the copy in place: a listing copied
    // over its previous copy keeps the tags' strings instead of making new ones.
    const bool own = m_videoInfoTag != nullptr && m_videoInfoTag.use_count() == 1 &&
                     m_videoInfoTag != item.m_videoInfoTag;
    // Writing in place is limited to a tag that this item alone holds, because another holder
    // would see its tag change. When assign reports false, a new copy takes the old tag's place.
    if (!own || !GetServices<VideoTagServices>()->assign(*m_videoInfoTag, *item.m_videoInfoTag))
      m_videoInfoTag = GetServices<VideoTagServices>()->copy(*item.m_videoInfoTag);
  }
  else if (m_videoInfoTag != nullptr)
    m_videoInfoTag.reset();
  if (item.m_pictureInfoTag != nullptr)
    m_pictureInfoTag = GetServices<PictureTagServices>()->copy(*item.m_pictureInfoTag);
  else if (m_pictureInfoTag != nullptr)
    m_pictureInfoTag.reset();
  // This copies the block's texts and numbers but only the pointers of its cue sheet, channel,
  // recording, timer, broadcast and radio data, so both items then share those objects.
  if (item.m_rare != nullptr)
    Rare() = *item.m_rare;
  else
    m_rare.reset();
}

const std::shared_ptr<EPG::CEpgInfoTag>& CFileItem::GetEPGInfoTag() const
{
  return m_rare != nullptr ? m_rare->broadcast : NoTag<EPG::CEpgInfoTag>();
}

// Assigns a new item, so each field gets its default without being listed here. A derived class
// with fields of its own has to reset those itself.
void CFileItem::Reset()
{
  *this = CFileItem();
}

// This getter can change the item: once a tag is made, even an empty one, HasMusicInfoTag and
// IsAudio answer yes. Code that only wants to look should use HasMusicInfoTag or the const getter.
// The video and picture getters work the same way.
MUSIC_INFO::CMusicInfoTag* CFileItem::GetMusicInfoTag()
{
  // The thread's held table: database listings make a tag for each of
  // thousands of items, and a snapshot each would cost more than the tag.
  if (m_musicInfoTag == nullptr)
    m_musicInfoTag = CServiceStore<MusicTagServices>::HeldByThread().create();
  return m_musicInfoTag.get();
}

bool CFileItem::LoadMusicTag()
{
  if (!IsAudio())
    return false;
  return GetServices<MusicTagServices>()->load(*this);
}

void CFileItem::LoadEmbeddedCue()
{
  if (m_musicInfoTag == nullptr)
    return;
  // A cue sheet set earlier stays when the tag embeds none.
  if (std::shared_ptr<CCueSheet> cue = GetServices<MusicTagServices>()->embeddedCue(*this))
    Rare().cue = std::move(cue);
}

bool CFileItem::LoadTracksFromCueDocument(CFileItemList& scannedItems)
{
  // This test also proves that m_rare exists, which the next statement relies on.
  if (!HasCueDocument())
    return false;
  return GetServices<MusicTagServices>()->cueTracks(*this, *m_rare->cue, scannedItems);
}

CVideoInfoTag* CFileItem::GetVideoInfoTag()
{
  if (m_videoInfoTag == nullptr)
    m_videoInfoTag = GetServices<VideoTagServices>()->create();
  return m_videoInfoTag.get();
}

void CFileItem::SetFromVideoInfoTag(const CVideoInfoTag& tag)
{
  const auto tags = GetServices<VideoTagServices>();
  // The fields point at texts inside the given tag. The item's own tag may be passed, because the
  // copy is made first and the old tag is let go only after its texts have been read.
  const VideoTagItemFields fields = tags->itemFields(tag);
  SetFromVideoTag(fields, tags->copy(tag));
}

void CFileItem::SetFromVideoInfoTag(std::shared_ptr<CVideoInfoTag> tag)
{
  if (tag == nullptr)
    return;
  // The thread's held table: a listing builds thousands of items this way,
  // and a snapshot each would cost more than reading the fields.
  const VideoTagItemFields fields = CServiceStore<VideoTagServices>::HeldByThread().itemFields(
      *tag);
  // Moving the pointer leaves the tag itself where it is, so the texts that the fields point at
  // stay valid during the call.
  SetFromVideoTag(fields, std::move(tag));
}

// The common end of both SetFromVideoInfoTag forms. A tag without a title leaves the present
// label, while path and folder flag are replaced in either case.
void CFileItem::SetFromVideoTag(const VideoTagItemFields& fields,
                                std::shared_ptr<CVideoInfoTag> tag)
{
  // The texts may be those of the tag this item holds now: read before it goes.
  if (fields.title != nullptr && !fields.title->empty())
    SetLabel(*fields.title);
  if (fields.fileNameAndPath != nullptr && !fields.fileNameAndPath->empty())
  {
    m_bIsFolder = false;
    m_strPath = *fields.fileNameAndPath;
  }
  else
  {
    m_bIsFolder = true;
    if (fields.path != nullptr)
      m_strPath = *fields.path;
    else
      m_strPath.clear();
    PathUtils::AddSlashAtEnd(m_strPath);
  }
  m_videoInfoTag = std::move(tag);
  if (fields.season == 0)
    SetProperty("isspecial", "true");
  // The icon comes before the MIME type, so on a new item the tag stored above decides it, not a
  // type derived from the extension: a file gets the video icon unless its extension is a
  // playlist's.
  FillInDefaultIcon();
  FillInMimeType(false);
}

CPictureInfoTag* CFileItem::GetPictureInfoTag()
{
  if (m_pictureInfoTag == nullptr)
    m_pictureInfoTag = GetServices<PictureTagServices>()->create();
  return m_pictureInfoTag.get();
}

// The caller owns the returned item and has to delete it or give it to a smart pointer.
CFileItem* CFileItem::Clone() const
{
  return new CFileItem(*this);
}

void CFileItem::SetLabel(const std::string& label)
{
  // The mark goes one way: another label given later does not take it off, but Reset does.
  if (label == "..")
    MarkParentFolder();
  CGUIListItem::SetLabel(label);
}

void CFileItem::MarkParentFolder()
{
  m_bIsParentFolder = true;
  m_bIsFolder = true;
  m_specialSort = SortSpecialOnTop;
  SetLabelPreformatted(true);
}

CURL CFileItem::GetURL() const
{
  // The path is parsed anew on each call, so code that runs for every listed item does better with
  // the PathUtils tests on the text.
  return CURL(m_strPath);
}

void CFileItem::SetURL(const CURL& url)
{
  m_strPath = url.Get();
}

void CFileItem::SetPathFromURL(const CURL& url)
{
  m_strPath = url.Get();
}

// A type already present wins, so after a change of path the old type stays until it is cleared.
// For an empty one the order is folder, web server when allowed, then extension.
void CFileItem::FillInMimeType(bool lookUp)
{
  if (!m_mimetype.empty())
    return;
  if (m_bIsFolder)
  {
    m_mimetype.Assign("x-directory/normal", true);
    return;
  }
  if (lookUp && m_doContentLookup)
  {
    const CURL url(m_strPath);
    if (url.IsProtocol("http") || url.IsProtocol("https") || url.IsProtocol("shout"))
    {
      bool unanswered = false;
      m_mimetype.Assign(CMimeTypes::GetMimeType(url, &unanswered), true);
      // Told to whoever opens the item next, so that it does not wait again.
      if (unanswered)
        SetProperty(CMimeTypes::UnansweredProperty, true);
      // The result of the web look-up is final, even an empty one; the extension is not tried
      // after it.
      return;
    }
  }
  // The text form parses no URL for a local path; a listing fills one per item.
  m_mimetype.Assign(CMimeTypes::GetMimeType(PathUtils::GetExtension(m_strPath)), true);
}

void CFileItem::RemoveExtension()
{
  // A folder's name may contain a dot that starts no extension, so it is left whole.
  if (m_bIsFolder)
    return;
  std::string label = GetLabel();
  PathUtils::RemoveExtension(label);
  SetLabel(label);
}

void CFileItem::SetFileSizeLabel()
{
  // A folder of size 0 has no known size, so its second label is emptied; a file of 0 bytes still
  // shows its size, and so does a folder whose size was set.
  if (m_bIsFolder && m_dwSize == 0)
  {
    SetLabel2("");
    return;
  }
  SetLabel2(TextUtils::SizeToString(m_dwSize));
}

void CFileItem::FillInDefaultIcon()
{
  // An icon chosen earlier is kept even if the path, MIME type or tags have changed since, so this
  // belongs after they are set.
  if (!GetIconImage().empty())
    return;
  if (m_bIsParentFolder)
    SetIconImage("DefaultFolderBack.png");
  else if (m_bIsFolder)
    SetIconImage("DefaultFolder.png");
  // Before the media kinds: playlist extensions are in the music and video
  // lists, and ".m3u" has an audio MIME type.
  else if (IsPlaylistFile(*this))
    SetIconImage("DefaultPlaylist.png");
  else if (IsPicture())
    SetIconImage("DefaultPicture.png");
  else if (IsAudio())
    SetIconImage("DefaultAudio.png");
  else if (IsVideo())
    SetIconImage("DefaultVideo.png");
  else
    SetIconImage("DefaultFile.png");
}

// The evidence is taken in order of weight: own MIME type, own tag, another kind's tag, another
// kind's MIME type, and last the extension. The kinds do not exclude each other: an item of type
// "audio/mpeg" that holds a video tag is both audio and video.
bool CFileItem::IsVideo() const
{
  if (StartsWithNoCase(m_mimetype.Get(), "video/"))
    return true;
  if (HasVideoInfoTag())
    return true;
  if (HasMusicInfoTag() || HasPictureInfoTag())
    return false;
  if (StartsWithNoCase(m_mimetype.Get(), "audio/") || StartsWithNoCase(m_mimetype.Get(), "image/"))
    return false;
  return HasListedExtension(m_strPath, GetServices<PathServices>()->getVideoExtensions());
}

bool CFileItem::IsAudio() const
{
  if (StartsWithNoCase(m_mimetype.Get(), "audio/"))
    return true;
  if (HasMusicInfoTag())
    return true;
  if (HasVideoInfoTag() || HasPictureInfoTag())
    return false;
  // An extension may stand in several lists, so a known MIME type of another kind has to settle
  // the matter before the list is read.
  if (StartsWithNoCase(m_mimetype.Get(), "video/") || StartsWithNoCase(m_mimetype.Get(), "image/"))
    return false;
  return HasListedExtension(m_strPath, GetServices<PathServices>()->getMusicExtensions());
}

bool CFileItem::IsPicture() const
{
  if (StartsWithNoCase(m_mimetype.Get(), "image/"))
    return true;
  if (HasPictureInfoTag())
    return true;
  // Only the other tags rule a picture out here; with a foreign MIME type the extension still
  // decides.
  if (HasMusicInfoTag() || HasVideoInfoTag())
    return false;
  return HasListedExtension(m_strPath, GetServices<PathServices>()->getPictureExtensions());
}

bool CFileItem::IsSubtitle() const
{
  return HasListedExtension(m_strPath, GetServices<PathServices>()->getSubtitleExtensions());
}

bool CFileItem::IsType(const char* extensions) const
{
  if (extensions == nullptr || *extensions == '\0')
    return false;
  std::string lower = extensions;
  TextUtils::ToLower(lower);
  return PathUtils::HasExtension(m_strPath, lower);
}

bool CFileItem::IsInternetStream(bool strict) const
{
  // The strict form skips this property and judges by the path alone.
  if (!strict && GetProperty("IsHTTPDirectory").asBoolean())
    return false;
  return PathUtils::IsInternetStream(m_strPath, strict);
}

bool CFileItem::IsRSS() const
{
  return StartsWithNoCase(m_strPath, "rss://") || IsType(".rss") ||
         m_mimetype == "application/rss+xml";
}

bool CFileItem::IsNFO() const
{
  return IsType(".nfo");
}

bool CFileItem::IsDiscImage() const
{
  return IsType(".img|.iso|.nrg");
}

bool CFileItem::IsPythonScript() const
{
  return IsType(".py");
}

bool CFileItem::IsCBZ() const
{
  return IsType(".cbz");
}

bool CFileItem::IsCBR() const
{
  return IsType(".cbr");
}

bool CFileItem::IsDVDFile(bool vobs, bool ifos) const
{
  const std::string name = LowerFileName(m_strPath);
  if (ifos)
  {
    if (name == "video_ts.ifo")
      return true;
    // Twelve characters are "vts_", two for the title set and "_0.ifo", as in "vts_01_0.ifo". The
    // two in the middle are not checked to be digits.
    if (name.size() == 12 && TextUtils::StartsWith(name, "vts_") &&
        TextUtils::EndsWith(name, "_0.ifo"))
      return true;
  }
  if (vobs)
  {
    if (name == "video_ts.vob")
      return true;
    // No length is tested here, so each numbered part of a title set matches, for example
    // "vts_01_1.vob".
    if (TextUtils::StartsWith(name, "vts_") && TextUtils::EndsWith(name, ".vob"))
      return true;
  }
  return false;
}

bool CFileItem::IsBDFile() const
{
  const std::string name = LowerFileName(m_strPath);
  return name == "index.bdmv" || name == "movieobject.bdmv";
}

bool CFileItem::IsOpticalMediaFile() const
{
  // VOB files are left out: they hold the streams, while the files accepted here describe the
  // disc.
  return IsDVDFile(false, true) || IsBDFile();
}

bool CFileItem::IsDVD() const
{
  // The drive type recognises an optical source even when its path does not look like a disc's.
  return PathUtils::IsDVD(m_strPath) || m_iDriveType == CMediaSource::DriveTypeOptical;
}

bool CFileItem::IsOnDVD() const
{
  return PathUtils::IsOnDVD(m_strPath) || m_iDriveType == CMediaSource::DriveTypeOptical;
}

bool CFileItem::IsRemovable() const
{
  return IsOnDVD() || PathUtils::IsCDDA(m_strPath) ||
         m_iDriveType == CMediaSource::DriveTypeRemovable;
}

bool CFileItem::IsPlugin() const
{
  return PathUtils::IsPlugin(m_strPath);
}

bool CFileItem::IsScript() const
{
  return PathUtils::IsScript(m_strPath);
}

bool CFileItem::IsAddonsPath() const
{
  return PathUtils::IsProtocol(m_strPath, "addons");
}

bool CFileItem::IsSourcesPath() const
{
  return StartsWithNoCase(m_strPath, "sources://");
}

bool CFileItem::IsMusicDb() const
{
  return PathUtils::IsMusicDb(m_strPath);
}

bool CFileItem::IsVideoDb() const
{
  return PathUtils::IsVideoDb(m_strPath);
}

bool CFileItem::IsSmartPlayList() const
{
  // The property comes first, so an item can count as a smart playlist whatever its path; without
  // it the extension decides. IsLibraryFolder below works in the same way.
  if (GetProperty("library.smartplaylist").asBoolean())
    return true;
  return IsType(".xsp");
}

bool CFileItem::IsLibraryFolder() const
{
  if (GetProperty("library.filter").asBoolean())
    return true;
  return PathUtils::IsLibraryFolder(m_strPath);
}

// The record holds neither names nor lengths of its own for these fields, so the loading half must
// read the same types in the same order as the storing half writes them. A field added to one half
// needs its twin at the same place in the other, or everything after it is misread.
void CFileItem::Archive(CArchive& ar)
{
  CGUIListItem::Archive(ar);
  // The video and picture tags close the record; the other tags join it
  // when their classes exist.
  if (ar.IsStoring())
  {
    ar << m_strPath;
    ar << m_bIsParentFolder;
    ar << m_bLabelPreformatted;
    ar << m_bCanQueue;
    ar << m_bIsShareOrDrive;
    ar << m_bIsAlbum;
    ar << m_doContentLookup;
    ar << m_mimetype.Get();
    ar << GetExtraInfo();
    ar << m_specialSort;
    ar << m_iDriveType;
    ar << m_dateTime;
    ar << m_dwSize;
    ar << GetDVDLabel();
    ar << GetTitle();
    ar << m_iprogramCount;
    ar << m_idepth;
    ar << m_startOffset;
    ar << m_startPartNumber;
    ar << m_endOffset;
    ar << m_playlistOrder;
    ar << GetLockMode();
    ar << GetLockCode();
    ar << GetLockState();
    ar << GetBadPasswordCount();
    const auto musicTags = GetServices<MusicTagServices>();
    // The flag says whether tag data follows, not just whether the item has a tag: with no archive
    // function registered it is false, and the reader does not look for data that was not written.
    const bool hasMusicTag = m_musicInfoTag != nullptr && musicTags->archive.IsFilled();
    ar << hasMusicTag;
    if (hasMusicTag)
      musicTags->archive(*m_musicInfoTag, ar);
    const auto videoTags = GetServices<VideoTagServices>();
    const bool hasVideoTag = m_videoInfoTag != nullptr && videoTags->archive.IsFilled();
    ar << hasVideoTag;
    if (hasVideoTag)
      videoTags->archive(*m_videoInfoTag, ar);
    const auto tags = GetServices<PictureTagServices>();
    const bool hasPictureTag = m_pictureInfoTag != nullptr && tags->archive.IsFilled();
    ar << hasPictureTag;
    if (hasPictureTag)
      tags->archive(*m_pictureInfoTag, ar);
    return;
  }
  ar >> m_strPath;
  ar >> m_bIsParentFolder;
  ar >> m_bLabelPreformatted;
  ar >> m_bCanQueue;
  ar >> m_bIsShareOrDrive;
  ar >> m_bIsAlbum;
  ar >> m_doContentLookup;
  std::string mimeType;
  ar >> mimeType;
  // The shared text cannot be read into directly, so a plain string takes the value and is moved
  // in.
  m_mimetype.Assign(std::move(mimeType), true);
  std::string text;
  ar >> text;
  SetExtraInfo(std::move(text));
  ar >> m_specialSort;
  ar >> m_iDriveType;
  ar >> m_dateTime;
  ar >> m_dwSize;
  ar >> text;
  SetDVDLabel(std::move(text));
  ar >> text;
  SetTitle(std::move(text));
  ar >> m_iprogramCount;
  ar >> m_idepth;
  ar >> m_startOffset;
  ar >> m_startPartNumber;
  ar >> m_endOffset;
  ar >> m_playlistOrder;
  // The lock numbers go through a local because they live in the rare block. Their setters ignore
  // a zero while there is no block, and the text setters an empty string, so loading an ordinary
  // item makes none.
  int number = 0;
  ar >> number;
  SetLockMode(number);
  ar >> text;
  SetLockCode(std::move(text));
  ar >> number;
  SetLockState(number);
  ar >> number;
  SetBadPasswordCount(number);
  bool hasMusicTag = false;
  ar >> hasMusicTag;
  // The old tag goes before the flag is looked at; otherwise an item loaded from a record without
  // a tag would keep its former one.
  m_musicInfoTag.reset();
  if (hasMusicTag)
  {
    const auto tags = GetServices<MusicTagServices>();
    m_musicInfoTag = tags->create();
    if (m_musicInfoTag != nullptr)
      tags->archive(*m_musicInfoTag, ar);
  }
  bool hasVideoTag = false;
  ar >> hasVideoTag;
  m_videoInfoTag.reset();
  if (hasVideoTag)
  {
    const auto tags = GetServices<VideoTagServices>();
    m_videoInfoTag = tags->create();
    if (m_videoInfoTag != nullptr)
      tags->archive(*m_videoInfoTag, ar);
  }
  bool hasPictureTag = false;
  ar >> hasPictureTag;
  m_pictureInfoTag.reset();
  if (hasPictureTag)
  {
    const auto tags = GetServices<PictureTagServices>();
    m_pictureInfoTag = tags->create();
    if (m_pictureInfoTag != nullptr)
      tags->archive(*m_pictureInfoTag, ar);
  }
}

namespace
{

using MemberWriter = void (*)(const CFileItem& item, CVariant& value);

// Serialize's members by name; the tags write their own.
const std::map<std::string, MemberWriter>& SerializedMembers()
{
  using T = CFileItem;
  // Built once, at the first call, and shared by Serialize and SerializeFields, so a member added
  // here is known to both. Key and written name have to be kept alike by hand.
  static const std::map<std::string, MemberWriter> members = {
      {"strPath", [](const T& t, CVariant& v) { v["strPath"] = t.GetPath(); }},
      {"dateTime",
       [](const T& t, CVariant& v) {
         // An item without a valid date writes an empty text, so the member is present either way.
         v["dateTime"] = t.m_dateTime.IsValid() ? t.m_dateTime.GetAsW3CDateTime() : std::string();
       }},
      {"lastmodified",
       [](const T& t, CVariant& v) {
         v["lastmodified"] = t.m_dateTime.IsValid() ? t.m_dateTime.GetAsDBDateTime()
                                                    : std::string();
       }},
      {"size", [](const T& t, CVariant& v) { v["size"] = static_cast<long long>(t.m_dwSize); }},
      {"DVDLabel", [](const T& t, CVariant& v) { v["DVDLabel"] = t.GetDVDLabel(); }},
      {"title", [](const T& t, CVariant& v) { v["title"] = t.GetTitle(); }},
      {"mimetype", [](const T& t, CVariant& v) { v["mimetype"] = t.GetMimeType(); }},
      {"extrainfo", [](const T& t, CVariant& v) { v["extrainfo"] = t.GetExtraInfo(); }},
  };
  return members;
}

} // namespace

void CFileItem::Serialize(CVariant& value) const
{
  // Members are added to the value as it is; nothing is cleared first.
  for (const auto& [name, write] : SerializedMembers())
    write(*this, value);
}

void CFileItem::SerializeFields(const std::set<std::string>& fields, CVariant& value) const
{
  const auto& members = SerializedMembers();
  for (const std::string& field : fields)
  {
    const auto member = members.find(field);
    // A name that is not in the table is passed over without an error.
    if (member != members.end())
      member->second(*this, value);
  }
}

void CFileItem::ToSortable(SortItem& sortable, Field field) const
{
  switch (field)
  {
    case FieldLabel:
      sortable[FieldLabel] = GetLabel();
      break;
    case FieldFolder:
      sortable[FieldFolder] = m_bIsFolder;
      break;
    case FieldSortSpecial:
      sortable[FieldSortSpecial] = SpecialSort();
      break;
    case FieldPath:
      sortable[FieldPath] = m_strPath;
      break;
    case FieldDate:
      sortable[FieldDate] = m_dateTime.IsValid() ? m_dateTime.GetAsDBDateTime() : std::string();
      break;
    case FieldSize:
      // int64_t is long on some platforms and long long on others; the cast gives the same type on
      // all of them.
      sortable[FieldSize] = static_cast<long long>(m_dwSize);
      break;
    case FieldBitrate:
      // Streams keep their bit rate in the size field, so both sort fields read the same number.
      sortable[FieldBitrate] = static_cast<long long>(m_dwSize);
      break;
    case FieldDriveType:
      sortable[FieldDriveType] = m_iDriveType;
      break;
    case FieldStartOffset:
      sortable[FieldStartOffset] = m_startOffset;
      break;
    case FieldEndOffset:
      sortable[FieldEndOffset] = m_endOffset;
      break;
    case FieldProgramCount:
      sortable[FieldProgramCount] = m_iprogramCount;
      break;
    case FieldDateTaken:
      // Without a picture tag the field is not written at all, so readers of the map must be ready
      // for a missing key.
      if (m_pictureInfoTag != nullptr)
        GetServices<PictureTagServices>()->toSortable(*m_pictureInfoTag, sortable, field);
      break;
    default:
      // Library fields come from the music tag, then the video tag.
      if (m_musicInfoTag != nullptr)
        GetServices<MusicTagServices>()->toSortable(*m_musicInfoTag, sortable, field);
      if (m_videoInfoTag != nullptr)
        GetServices<VideoTagServices>()->toSortable(*m_videoInfoTag, sortable, field);
      break;
  }
}

int CFileItem::SpecialSort() const
{
  // Few items carry the property, most none at all: no key to look up.
  static const std::string key = "specialsort";
  if (GetProperties().empty() || !HasProperty(key))
    return m_specialSort;
  // A property of "top" or "bottom" beats the item's own place, so even a parent folder marked to
  // stay on top can be sent to the bottom; any other text falls back to m_specialSort.
  const std::string property = GetProperty(key).asString();
  if (property == "top")
    return SortSpecialOnTop;
  if (property == "bottom")
    return SortSpecialOnBottom;
  return m_specialSort;
}

void CFileItem::ToLabelKey(SortUtils::LabelKey& key) const
{
  key.label = GetLabel();
  key.special = SpecialSort();
  key.folder = m_bIsFolder;
}

void CFileItem::ToTitleKey(SortUtils::LabelKey& key, SortItem& scratch) const
{
  // The short way for items without a music tag: the title is read straight from the video tag's
  // fields, which saves filling a map for each item of a large sort.
  if (m_musicInfoTag == nullptr)
  {
    // Without a music tag the title is the video tag's own, empty or not.
    const std::string* title =
        m_videoInfoTag != nullptr
            ? GetServices<VideoTagServices>()->itemFields(*m_videoInfoTag).title
            : nullptr;
    // The key may have served another item before, so its label is emptied when there is no title.
    if (title != nullptr)
      key.label = *title;
    else
      key.label.clear();
  }
  else
  {
    // With a music tag the title may come from either tag, so ToSortable settles it by its own
    // rule.
    scratch.clear();
    ToSortable(scratch, FieldTitle);
    const auto title = scratch.find(FieldTitle);
    if (title != scratch.end())
      key.label = title->second.asString();
    else
      key.label.clear();
  }
  key.special = SpecialSort();
  key.folder = m_bIsFolder;
}

void CFileItem::ToSortTitleKey(SortUtils::LabelKey& key, SortItem& scratch) const
{
  scratch.clear();
  ToSortable(scratch, FieldSortTitle);
  const auto sortTitle = scratch.find(FieldSortTitle);
  if (sortTitle != scratch.end())
    key.label = sortTitle->second.asString();
  // When no sort title was found, the label may still be that of an earlier item; ToTitleKey
  // overwrites it in either case. It also clears scratch, which ends the life of the iterator, so
  // the method returns right after the call.
  if (sortTitle == scratch.end() || key.label.empty())
  {
    ToTitleKey(key, scratch);
    return;
  }
  key.special = SpecialSort();
  key.folder = m_bIsFolder;
}

void CFileItem::ToSortable(SortItem& sortable, const Fields& fields) const
{
  for (Field field : fields)
    ToSortable(sortable, field);
  // These three are written for each item whatever the set asks for; if the set already names one,
  // the same value is just written again.
  ToSortable(sortable, FieldLabel);
  ToSortable(sortable, FieldSortSpecial);
  ToSortable(sortable, FieldFolder);
}
