#pragma once

// Media objects and their DIDL-Lite form: the writer under a filter mask,
// the reader of item and container elements, and the text helpers (mask
// from a filter, escaping, time stamps, number reading) every DIDL-Lite
// writer and reader shares. Logs go to the kit's loggers
// "platinum.media.server.item" and "platinum.media.server.didl".

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr int NPT_ERROR_INTERNAL = -20008;

// A parsed XML element: its local name, namespace, attributes (prefix,
// local name, value) in document order, child elements and text.
struct NPT_XmlElementNode
{
  struct Attribute
  {
    std::string prefix;
    std::string name;
    std::string value;
  };
  std::string prefix;
  std::string tag;
  std::string namespaceUri;
  std::vector<Attribute> attributes;
  std::vector<std::unique_ptr<NPT_XmlElementNode>> children;
  // The text of the first text child; hasText false when there is none.
  std::string text;
  bool hasText = false;

  const NPT_XmlElementNode* GetChild(const std::string& name, const std::string& ns) const;
  std::vector<const NPT_XmlElementNode*> GetChildren(const std::string& name,
                                                     const std::string& ns) const;
  // An attribute without prefix (or with the prefix given); nullptr when absent.
  const std::string* GetAttribute(const std::string& name, const std::string& prefix = "") const;
  void RemoveAttribute(const std::string& name);
  void SetAttribute(const std::string& name, const std::string& value);
  // The element written back as XML (for log lines).
  std::string ToXml() const;
};

// The kit's protocol info: the four fields of "protocol:network:type:extra".
class PLT_ProtocolInfo
{
public:
  PLT_ProtocolInfo() = default;
  explicit PLT_ProtocolInfo(const std::string& text) { SetProtocolInfo(text); }
  int SetProtocolInfo(const std::string& text);
  bool IsValid() const { return m_Valid; }
  std::string ToString() const;
  const std::string& GetProtocol() const { return m_Protocol; }
  const std::string& GetContentType() const { return m_ContentType; }

private:
  std::string m_Protocol;
  std::string m_Mask;
  std::string m_ContentType;
  std::string m_Extra;
  bool m_Valid = false;
};

struct PLT_PersonEntry
{
  std::string name;
  std::string role;
};

struct PLT_AlbumArtRef
{
  std::string uri;
  std::string dlnaProfile;
};

struct PLT_ArtworkRef
{
  std::string type;
  std::string url;
};

struct PLT_SearchClassEntry
{
  std::string type;
  std::string friendlyName;
  bool includeDerived = false;
};

struct PLT_SecElement
{
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string value;
};

struct PLT_MediaResource
{
  std::string uri;
  PLT_ProtocolInfo protocolInfo;
  int32_t duration = -1;
  uint64_t size = UINT64_MAX;
  std::string protection;
  int32_t bitrate = -1;
  int32_t bitsPerSample = -1;
  int32_t sampleFrequency = -1;
  int32_t nrAudioChannels = -1;
  std::string resolution;
  std::vector<std::pair<std::string, std::string>> extraAttributes;
};

class PLT_MediaObject
{
public:
  PLT_MediaObject() = default;
  virtual ~PLT_MediaObject() = default;
  virtual void Clear();
  // The body: the inner elements only.
  virtual int ToDidl(uint64_t mask, std::string& didl);
  int ToDidl(const std::string& filter, std::string& didl);
  virtual int FromDidl(NPT_XmlElementNode& element);

  bool IsContainer() const { return m_IsContainer; }

  std::string classType;
  std::string className;
  std::string objectId;
  std::string parentId;
  std::string refId;
  std::string title;
  std::string creator;
  std::string date;
  std::vector<PLT_PersonEntry> artists;
  std::vector<PLT_PersonEntry> actors;
  std::vector<PLT_PersonEntry> authors;
  std::vector<PLT_PersonEntry> directors;
  std::vector<std::string> publishers;
  std::vector<std::string> genres;
  std::string album;
  std::string description;
  std::string longDescription;
  std::string iconUri;
  std::string rating;
  std::string programTitle;
  std::string seriesTitle;
  uint32_t episodeNumber = 0;
  uint32_t episodeCount = 0;
  uint32_t episodeSeason = 0;
  bool restricted = true;
  std::vector<PLT_AlbumArtRef> albumArts;
  uint32_t originalTrackNumber = 0;
  std::string toc;
  uint32_t lastPlaybackPosition = 0;
  std::string lastPlaybackTime;
  int32_t playbackCount = -1;
  std::vector<PLT_MediaResource> resources;
  std::vector<PLT_SecElement> secElements;
  std::string dateAdded;
  float ratingValue = 0.0f;
  std::string votes;
  std::vector<PLT_ArtworkRef> artwork;
  std::string uniqueIdentifier;
  std::vector<std::string> countries;
  int32_t userRating = 0;
  std::string didl;

protected:
  bool m_IsContainer = false;
  int ReadObject(NPT_XmlElementNode& element);
};

class PLT_MediaItem : public PLT_MediaObject
{
public:
  int ToDidl(uint64_t mask, std::string& didl) override;
  using PLT_MediaObject::ToDidl;
  int FromDidl(NPT_XmlElementNode& element) override;
};

class PLT_MediaContainer : public PLT_MediaObject
{
public:
  PLT_MediaContainer() { m_IsContainer = true; }
  void Clear() override;
  int ToDidl(uint64_t mask, std::string& didl) override;
  using PLT_MediaObject::ToDidl;
  int FromDidl(NPT_XmlElementNode& element) override;

  std::vector<PLT_SearchClassEntry> searchClasses;
  bool searchable = false;
  int32_t childCount = -1;
};

using PLT_MediaObjectList = std::vector<std::unique_ptr<PLT_MediaObject>>;
using PLT_MediaObjectListReference = std::shared_ptr<PLT_MediaObjectList>;

class PLT_Didl
{
public:
  static constexpr uint64_t AllBits = UINT64_MAX;
  static const char* Header();
  static const char* Footer() { return "</DIDL-Lite>"; }

  static uint64_t MaskFromFilter(const std::string& filter);
  static void AppendEscaped(std::string& out, const std::string& text);
  static std::string TimeStampToString(uint32_t seconds);
  static int ParseTimeStamp(const std::string& text, uint32_t& seconds);
  static int ToDidl(PLT_MediaObject& object, const std::string& filter, std::string& didl);
  // A document from the network: no DTD, no entities, bounded depth and
  // object count; on failure the reference is emptied.
  static int FromDidl(const std::string& xml, PLT_MediaObjectListReference& objects);

  // Number reading: leading blanks and tabs skipped, at least one digit,
  // stops at the first other character; -20000 no digit, -20007 too large.
  static int ParseUnsigned(const std::string& text, uint32_t& value);
  static int ParseUnsigned64(const std::string& text, uint64_t& value);

  // Bounds of a document from the network.
  static constexpr int MaxDepth = 16;
  static constexpr size_t MaxObjects = 50000;
  static constexpr size_t MaxBytes = 64 * 1024 * 1024;
};
