#pragma once

#include <string>

namespace GUIINFO
{

// One info as a skin names it: its id and the parameters it was given (a
// window, control or container id, an offset, list-item flags, a text).
// Infos with parameters are registered once and named by their own id.
class CGUIInfo
{
public:
  explicit CGUIInfo(int info, int data1 = 0, int data2 = 0, unsigned int flags = 0,
                    std::string data3 = {}, int data4 = 0)
      : m_info(info), m_data1(data1), m_data2(data2), m_flags(flags), m_data3(std::move(data3)),
        m_data4(data4)
  {}

  bool operator==(const CGUIInfo& other) const = default;

  int m_info;
  int m_data1;
  int m_data2;
  unsigned int m_flags;
  std::string m_data3;
  int m_data4;
};

} // namespace GUIINFO
