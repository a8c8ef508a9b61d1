#include "core/JsonParser.h"

#include "core/Log.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <tuple>
#include <utility>

#include <yajl/yajl_parse.h>

namespace
{

locale_t CNumericLocale()
{
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

bool IsIntegerText(const char* text, size_t length)
{
  for (size_t i = 0; i < length; ++i)
  {
    if (text[i] == '.' || text[i] == 'e' || text[i] == 'E')
      return false;
  }
  return true;
}

// yajl has already checked the number's syntax. Integers keep their exact
// value as signed or, above the signed range, unsigned 64-bit numbers; the
// rest becomes the nearest double. Only a double overflow fails, as yajl's
// own number reader does. The value goes straight to add, so that it is made
// where it is kept.
template<class Add>
bool ReadNumber(const char* text, size_t length, Add&& add)
{
  const char* end = text + length;
  if (IsIntegerText(text, length))
  {
    int64_t integer = 0;
    auto result = std::from_chars(text, end, integer);
    if (result.ec == std::errc() && result.ptr == end)
    {
      add(integer);
      return true;
    }
    uint64_t unsignedInteger = 0;
    result = std::from_chars(text, end, unsignedInteger);
    if (result.ec == std::errc() && result.ptr == end)
    {
      add(unsignedInteger);
      return true;
    }
  }

  double value = 0.0;
  const auto result = std::from_chars(text, end, value);
  if (result.ec == std::errc() && result.ptr == end)
  {
    add(value);
    return true;
  }
  // Out of range: let the C reader decide between overflow and underflow.
  const std::string copy(text, length);
  value = strtod_l(copy.c_str(), nullptr, CNumericLocale());
  if (std::isinf(value))
    return false;
  add(value);
  return true;
}

} // namespace

struct JsonParserEvents
{
  static CJsonParser& Parser(void* context) { return *static_cast<CJsonParser*>(context); }

  static int Null(void* context)
  {
    Parser(context).AddValue();
    return 1;
  }

  static int Boolean(void* context, int value)
  {
    Parser(context).AddValue(value != 0);
    return 1;
  }

  static int Number(void* context, const char* text, size_t length)
  {
    CJsonParser& parser = Parser(context);
    return ReadNumber(text, length, [&parser](auto value) { parser.AddValue(value); }) ? 1 : 0;
  }

  static int String(void* context, const unsigned char* text, size_t length)
  {
    Parser(context).AddValue(reinterpret_cast<const char*>(text), length);
    return 1;
  }

  static int StartMap(void* context)
  {
    return Parser(context).Open(CJsonParser::StateObject) ? 1 : 0;
  }

  static int MapKey(void* context, const unsigned char* text, size_t length)
  {
    Parser(context).m_key.assign(reinterpret_cast<const char*>(text), length);
    return 1;
  }

  static int EndMap(void* context)
  {
    Parser(context).CloseObject();
    return 1;
  }

  static int StartArray(void* context)
  {
    return Parser(context).Open(CJsonParser::StateArray) ? 1 : 0;
  }

  static int EndArray(void* context)
  {
    Parser(context).CloseArray();
    return 1;
  }
};

namespace
{

const yajl_callbacks callbacks = {
    JsonParserEvents::Null,
    JsonParserEvents::Boolean,
    nullptr,
    nullptr,
    JsonParserEvents::Number,
    JsonParserEvents::String,
    JsonParserEvents::StartMap,
    JsonParserEvents::MapKey,
    JsonParserEvents::EndMap,
    JsonParserEvents::StartArray,
    JsonParserEvents::EndArray,
};

} // namespace

void CSimpleParseCallback::OnParsed(CVariant* value)
{
  // The parser drops the delivered root right after this call.
  m_parsed = std::move(*value);
}

CJsonParser::CJsonParser(IParseCallback& callback) : m_callback(callback)
{
  // Room for the elements of a usual list up front: growing to it moved
  // every element at each step.
  m_elements.reserve(64);
  m_handle = yajl_alloc(&callbacks, nullptr, this);
  if (m_handle)
    yajl_config(m_handle, yajl_allow_comments, 1);
}

CJsonParser::~CJsonParser()
{
  // A parse that stopped half-way leaves its unfinished values in
  // m_elements, which go with the parser.
  if (m_handle)
    yajl_free(m_handle);
}

CVariant CJsonParser::Parse(const char* text, size_t length)
{
  CSimpleParseCallback callback;
  {
    CJsonParser parser(callback);
    parser.Feed(text, length);
  }
  return std::move(callback.GetValue());
}

void CJsonParser::Feed(const char* text, size_t length)
{
  if (!m_handle)
    return;
  if (text && length > 0 &&
      yajl_parse(m_handle, reinterpret_cast<const unsigned char*>(text), length) != yajl_status_ok)
    return;
  // Completing the parse delivers a bare top-level number, which yajl holds
  // back until it knows the number has ended.
  yajl_complete_parse(m_handle);
}

CVariant::VariantMap& CJsonParser::TopMembers()
{
  const Frame& top = m_frames.back();
  return (top.value ? *top.value : m_elements[top.index]).m_map;
}

template<class... Args>
CVariant& CJsonParser::AddMember(Args&&... args)
{
  // Writers mostly emit keys in order, and then the end is the place. The
  // value is made inside the new node, so each node is allocated before what
  // its value holds: the order in which a variant frees them.
  CVariant::VariantMap& members = TopMembers();
  const size_t count = members.size();
  CVariant& member = members
                         .emplace_hint(members.end(), std::piecewise_construct,
                                       std::forward_as_tuple(std::move(m_key)),
                                       std::forward_as_tuple(std::forward<Args>(args)...))
                         ->second;
  if (members.size() == count)
    member = CVariant(std::forward<Args>(args)...);
  return member;
}

template<class... Args>
void CJsonParser::AddValue(Args&&... args)
{
  if (m_frames.empty())
  {
    m_root = CVariant(std::forward<Args>(args)...);
    Deliver();
    return;
  }
  if (m_frames.back().state == StateArray)
  {
    m_elements.emplace_back(std::forward<Args>(args)...);
    return;
  }
  AddMember(std::forward<Args>(args)...);
}

bool CJsonParser::Open(ContainerState state)
{
  if (m_frames.size() >= MaxDepth)
  {
    CLog::Log(LOGERROR, "CJsonParser: JSON text nests containers deeper than %zu levels, not read",
              MaxDepth);
    return false;
  }

  Frame frame{nullptr, m_elements.size(), state};
  const CVariant::VariantType kind = state == StateObject ? CVariant::VariantTypeObject
                                                          : CVariant::VariantTypeNull;
  if (m_frames.empty())
  {
    m_root = CVariant(kind);
    frame.value = &m_root;
  }
  else if (m_frames.back().state == StateObject)
    frame.value = &AddMember(kind);
  else if (state == StateObject)
    m_elements.emplace_back(kind);
  m_frames.push_back(frame);
  return true;
}

void CJsonParser::CloseArray()
{
  const Frame top = m_frames.back();
  m_frames.pop_back();

  const auto first = m_elements.begin() + static_cast<std::ptrdiff_t>(top.index);
  CVariant array(CVariant::VariantTypeArray);
  array.m_array.assign(std::make_move_iterator(first), std::make_move_iterator(m_elements.end()));
  m_elements.erase(first, m_elements.end());
  if (top.value)
    *top.value = std::move(array);
  else
    m_elements.push_back(std::move(array));
  if (m_frames.empty())
    Deliver();
}

void CJsonParser::CloseObject()
{
  // The object was filled where it lives; only its frame goes.
  m_frames.pop_back();
  if (m_frames.empty())
    Deliver();
}

void CJsonParser::Deliver()
{
  m_callback.OnParsed(&m_root);
  m_root.Cleanup();
}
