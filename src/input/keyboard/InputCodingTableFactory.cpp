/*
 * Chooses a coding table by its type name and gives the caller sole ownership of the new object,
 * or null when the name is unknown or the required address is absent.
 */
#include "input/keyboard/InputCodingTableFactory.h"

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "input/keyboard/InputCodingTableBaiduPY.h"
#include "input/keyboard/InputCodingTableBasePY.h"
#include "input/keyboard/InputCodingTableKorean.h"

std::unique_ptr<IInputCodingTable> CInputCodingTableFactory::Create(const std::string& type,
                                                                    const TiXmlElement* element)
{
  if (type == "BaiduPY")
  {
    // A null element counts as a missing attribute; an empty attribute value is still accepted.
    const char* url = element != nullptr ? element->Attribute("apiurl") : nullptr;
    if (url == nullptr)
    {
      CLog::Log(LOGWARNING, "CInputCodingTableFactory: invalid \"apiurl\" attribute");
      return nullptr;
    }
    // The worker is not running yet; that takes a call to Start.
    return std::make_unique<CInputCodingTableBaiduPY>(url);
  }
  if (type == "BasePY")
    return std::make_unique<CInputCodingTableBasePY>();
  if (type == "Korean")
    return std::make_unique<CInputCodingTableKorean>();
  return nullptr;
}
