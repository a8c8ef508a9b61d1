#pragma once

#include "core/Exception.h"
#include "scripting/lib/AddonClass.h"

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

class CFileItem;

namespace VRINAddon
{

// A pair a script gave as a tuple: how many members it had and the two texts.
struct Tuple
{
  int count = 0;
  std::string first;
  std::string second;
};

namespace vrin
{
class InfoTagMusic;
class InfoTagVideo;
} // namespace vrin

namespace vringui
{

class ListItemException : public VrinCommons::Exception
{
public:
  explicit ListItemException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

using InfoLabelStringOrTuple = Alternative<std::string, Tuple>;
using InfoLabelValue = Alternative<std::string, std::vector<InfoLabelStringOrTuple>>;
using InfoLabelDict = std::map<std::string, InfoLabelValue>;
using TextMap = std::map<std::string, std::string>;

// One list entry as a script fills it. The item is shared with every list,
// player or plug-in result the script hands it to, so later changes show
// there; the GUI thread renders the same item, hence the GUI lock.
class ListItem : public AddonClass
{
public:
  ListItem(const std::string& label = "", const std::string& label2 = "",
           const std::string& iconImage = "", const std::string& thumbnailImage = "",
           const std::string& path = "");
  // Wraps an item the program already has (the context menu's copy).
  explicit ListItem(std::shared_ptr<CFileItem> item);
  // As the first constructor, with the entry kept in its item's block:
  // scripts make them by the thousand, one allocation each.
  static ListItem* Make(const std::string& label = "", const std::string& label2 = "",
                        const std::string& iconImage = "", const std::string& thumbnailImage = "",
                        const std::string& path = "");
  // A joined entry leaves its storage to the block it shares.
  void operator delete(ListItem* entry, std::destroying_delete_t);

  std::string getLabel();
  std::string getLabel2();
  void setLabel(const std::string& label);
  void setLabel2(const std::string& label);
  void setIconImage(const std::string& iconImage);
  void setThumbnailImage(const std::string& thumbFilename);
  void setArt(const TextMap& dictionary);
  void select(bool selected);
  bool isSelected();
  void setInfo(const std::string& type, const InfoLabelDict& infoLabels);
  void addStreamInfo(const std::string& cType, const TextMap& dictionary);
  void addContextMenuItems(const std::vector<Tuple>& items, bool replaceItems);
  void setProperty(const std::string& key, const std::string& value);
  std::string getProperty(const std::string& key);
  void setPath(const std::string& path);
  void setMimeType(const std::string& mimetype);
  void setContentLookup(bool enable);
  void setSubtitles(const std::vector<std::string>& subtitleFiles);
  std::string getdescription();
  std::string getduration();
  std::string getfilename();
  // New copies of the item's tags, empty ones when it has none (and it is
  // left without one).
  vrin::InfoTagVideo* getVideoInfoTag();
  vrin::InfoTagMusic* getMusicInfoTag();

  const std::shared_ptr<CFileItem>& Item() const { return item; }

  // Never replaced: a joined entry lives in the block it holds.
  const std::shared_ptr<CFileItem> item;

private:
  struct Joined
  {};
  ListItem(std::shared_ptr<CFileItem> block, Joined);
  void Fill(const std::string& label, const std::string& label2, const std::string& iconImage,
            const std::string& thumbnailImage, const std::string& path);

  bool m_joined = false;
};

// The script-side number rules: C library reading of a decimal text,
// saturated at the target's range rather than overflowing.
int TextToInt(const std::string& text);
int64_t TextToInt64(const std::string& text);
double TextToDouble(const std::string& text);
// A double into an int: NaN gives 0, values beyond the range its ends.
int ClampToInt(double value);

} // namespace vringui
} // namespace VRINAddon
