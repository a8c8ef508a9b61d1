/*
 * Builds GUI messages and sets or reads their texts. The constructors differ only in what travels
 * beside the ids and numbers: nothing more, a raw pointer or a shared item. A copy duplicates the
 * texts but shares the item and points to the same object.
 */
#include "gui/lib/GUIMessage.h"

#include "core/LocalizedStringServices.h"

CGUIMessage::CGUIMessage(int message, int senderId, int controlId, int param1, int param2)
    : m_senderId(senderId), m_controlId(controlId), m_message(message), m_param1(param1),
      m_param2(param2)
{}

CGUIMessage::CGUIMessage(int message, int senderId, int controlId, int param1, int param2,
                         void* pointer)
    : m_senderId(senderId), m_controlId(controlId), m_message(message), m_pointer(pointer),
      m_param1(param1), m_param2(param2)
{}

CGUIMessage::CGUIMessage(int message, int senderId, int controlId, int param1, int param2,
                         const std::shared_ptr<CFileItem>& item)
    : m_senderId(senderId), m_controlId(controlId), m_message(message), m_param1(param1),
      m_param2(param2), m_item(item)
{}

CGUIMessage::CGUIMessage(const CGUIMessage& other) = default;

CGUIMessage::CGUIMessage(CGUIMessage&& other) noexcept = default;

CGUIMessage& CGUIMessage::operator=(const CGUIMessage& other) = default;

CGUIMessage::~CGUIMessage() = default;

void CGUIMessage::SetLabel(const std::string& label)
{
  m_label = label;
}

void CGUIMessage::SetLabel(int localizedStringId)
{
  // The text is looked up now and stored, so a later language change leaves this label as it was.
  m_label = GetServices<LocalizedStringServices>()->getLocalizedString(
      static_cast<uint32_t>(localizedStringId));
}

void CGUIMessage::SetStringParam(const std::string& param)
{
  m_params.clear();
  if (!param.empty())
    m_params.push_back(param);
}

void CGUIMessage::SetStringParams(const std::vector<std::string>& params)
{
  m_params = params;
}

const std::string& CGUIMessage::GetStringParam(std::size_t index) const
{
  // The result is a reference, so the fallback must outlive the call. A reference to a real
  // parameter lasts only until the list is next changed.
  static const std::string empty;
  if (index >= m_params.size())
    return empty;
  return m_params[index];
}
