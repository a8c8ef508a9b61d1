#include "input/keyboard/InputCodingTableFactory.h"

#include "input/keyboard/InputCodingTableBasePY.h"
#include "input/keyboard/InputCodingTableKorean.h"

std::unique_ptr<IInputCodingTable> CInputCodingTableFactory::Create(const std::string& type,
                                                                    const TiXmlElement*)
{
  if (type == "BasePY")
    return std::make_unique<CInputCodingTableBasePY>();
  if (type == "Korean")
    return std::make_unique<CInputCodingTableKorean>();
  return nullptr;
}
