#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>
#include <vector>

class CSetting;
class CSettingCategory;
class CSettingSection;
class CVariant;
class ISetting;
class ISettingControl;

namespace JSONRPC
{

// The Settings namespace: the settings tree as a client browses it, and the
// value of one setting read, changed or reset through the settings' own
// change path (its locks, callbacks and change marks).
class SettingsMethods
{
public:
  static CallStatus GetSections(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetCategories(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus GetSettings(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetSettingValue(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus SetSettingValue(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus ResetSettingValue(const std::string& method, ITransportLayer* transport,
                                      IClient* client, const CVariant& parameterObject,
                                      CVariant& result);

  // "basic" 0, "advanced" 2, "expert" 3, anything else 1; any letter case.
  static int LevelFromText(const std::string& text);

  // Each writes into out and answers false when it refuses the node, which
  // the caller then leaves out.
  static bool FillBaseDetails(const ISetting* node, CVariant& out);
  static bool FillSectionDetails(const CSettingSection* section, CVariant& out);
  static bool FillCategoryDetails(const CSettingCategory* category, CVariant& out);
  static bool FillSettingDetails(CSetting* setting, CVariant& out);
  static bool FillControlDetails(const ISettingControl* control, CVariant& out);
  static void FillVariantList(const std::vector<CVariant>& values, CVariant& out);
};

} // namespace JSONRPC
