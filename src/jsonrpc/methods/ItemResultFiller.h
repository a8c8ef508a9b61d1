#pragma once

#include <memory>
#include <set>
#include <string>

class CFileItem;
class CFileItemList;
class CMusicDatabase;
class CThumbLoader;
class CVariant;
class CVideoDatabase;
class ISerializable;

namespace JSONRPC
{

// Writes media items as the item objects of JSON-RPC results: the requested
// properties from the item's tags, the id and kind, "label" always, artwork
// as image:// URLs. No state: every call works on the caller's result.
class CItemResultFiller
{
public:
  using FieldSet = std::set<std::string>;

  // "limits" and the page of items under resultName (absent when the page
  // is empty); the total is the list's size.
  static void FillItemListResult(const char* idKey, bool allowFile, const char* resultName,
                                 CFileItemList& items, const CVariant& parameters, CVariant& result,
                                 bool sortLimit = true);
  static void FillItemListResult(const char* idKey, bool allowFile, const char* resultName,
                                 CFileItemList& items, const CVariant& parameters, CVariant& result,
                                 int size, bool sortLimit = true);

  // One item object with the parameters' "properties", appended to or
  // assigned under resultName; a null item gives a null object. A given
  // loader stays the caller's.
  static void FillItemResult(const char* idKey, bool allowFile, const char* resultName,
                             const std::shared_ptr<CFileItem>& item, const CVariant& parameters,
                             const CVariant& validFields, CVariant& result, bool append = true,
                             CThumbLoader* thumbLoader = nullptr);
  static void FillItemResult(const char* idKey, bool allowFile, const char* resultName,
                             const std::shared_ptr<CFileItem>& item, const FieldSet& fields,
                             CVariant& result, bool append = true,
                             CThumbLoader* thumbLoader = nullptr);

  // One pass over a serialisable part of the item; every field it fills
  // with a non-empty value leaves `fields`.
  static void FillTagFields(const ISerializable* part, const std::shared_ptr<CFileItem>& item,
                            FieldSet& fields, CVariant& result, CThumbLoader* thumbLoader);
  // True when the field is settled (filled now or already there).
  static bool FillField(const std::string& field, const CVariant& serialized,
                        const std::shared_ptr<CFileItem>& item, CVariant& result, bool& fetchedArt,
                        CThumbLoader* thumbLoader);

  // The items the parameters name (songs, videos, a directory, a file);
  // true when the list is not empty afterwards.
  static bool CollectParameterItems(const CVariant& parameters, CFileItemList& list);
  // What the elements of one request share: each library opened once, the
  // folder of the last file whose folder had no cached listing, and the
  // last local file's text from its last dot with whether it names a picture.
  struct CGathering
  {
    CMusicDatabase& music;
    CVideoDatabase& video;
    std::string uncachedFolder;
    std::string lastExtension = {};
    bool lastIsPicture = false;
  };
  static bool CollectParameterItems(const CVariant& parameters, CFileItemList& list,
                                    CGathering& gathering);
  // Sorted by the parameters' "sort"; an unknown order leaves the list alone.
  static void SortItemList(CFileItemList& items, const CVariant& parameters);

  // The parameters' "properties" as a set of names.
  static FieldSet RequestedFields(const CVariant& parameters);

private:
  // One item object from the fields other than "file", with "file" when
  // `file` is set; null for a null item. The fields it settles leave the set.
  static CVariant FillItemObject(const char* idKey, bool file,
                                 const std::shared_ptr<CFileItem>& item, FieldSet& fields,
                                 CThumbLoader* thumbLoader);
};

} // namespace JSONRPC
