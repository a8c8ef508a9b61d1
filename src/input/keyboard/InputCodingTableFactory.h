#pragma once

#include <memory>
#include <string>

class IInputCodingTable;
class TiXmlElement;

class CInputCodingTableFactory
{
public:
  // The table a layout's "codingtable" value names (exact case), configured
  // from the layout element; none for an unknown name.
  static std::unique_ptr<IInputCodingTable> Create(const std::string& type,
                                                   const TiXmlElement* element);
};
