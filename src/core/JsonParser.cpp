#include "core/JsonParser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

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
// own number reader does.
bool ReadNumber(const char* text, size_t length, CVariant& out)
{
  const char* end = text + length;
  if (IsIntegerText(text, length))
  {
    int64_t integer = 0;
    auto result = std::from_chars(text, end, integer);
    if (result.ec == std::errc() && result.ptr == end)
    {
      out = CVariant(integer);
      return true;
    }
    uint64_t unsignedInteger = 0;
    result = std::from_chars(text, end, unsignedInteger);
    if (result.ec == std::errc() && result.ptr == end)
    {
      out = CVariant(unsignedInteger);
      return true;
    }
  }

  double value = 0.0;
  const auto result = std::from_chars(text, end, value);
  if (result.ec == std::errc() && result.ptr == end)
  {
    out = CVariant(value);
    return true;
  }
  // Out of range: let the C reader decide between overflow and underflow.
  const std::string copy(text, length);
  value = strtod_l(copy.c_str(), nullptr, CNumericLocale());
  if (std::isinf(value))
    return false;
  out = CVariant(value);
  return true;
}

} // namespace

struct JsonParserEvents
{
  static CJsonParser& Parser(void* context) { return *static_cast<CJsonParser*>(context); }

  static int Null(void* context)
  {
    CJsonParser& parser = Parser(context);
    if (!parser.PushValue(CVariant()))
      return 0;
    parser.PopValue();
    return 1;
  }

  static int Boolean(void* context, int value)
  {
    CJsonParser& parser = Parser(context);
    if (!parser.PushValue(CVariant(value != 0)))
      return 0;
    parser.PopValue();
    return 1;
  }

  static int Number(void* context, const char* text, size_t length)
  {
    CVariant number;
    if (!ReadNumber(text, length, number))
      return 0;
    CJsonParser& parser = Parser(context);
    if (!parser.PushValue(std::move(number)))
      return 0;
    parser.PopValue();
    return 1;
  }

  static int String(void* context, const unsigned char* text, size_t length)
  {
    CJsonParser& parser = Parser(context);
    if (!parser.PushValue(CVariant(reinterpret_cast<const char*>(text), length)))
      return 0;
    parser.PopValue();
    return 1;
  }

  static int StartMap(void* context)
  {
    return Parser(context).PushValue(CVariant(CVariant::VariantTypeObject)) ? 1 : 0;
  }

  static int MapKey(void* context, const unsigned char* text, size_t length)
  {
    Parser(context).m_key.assign(reinterpret_cast<const char*>(text), length);
    return 1;
  }

  static int EndContainer(void* context)
  {
    Parser(context).PopValue();
    return 1;
  }

  static int StartArray(void* context)
  {
    return Parser(context).PushValue(CVariant(CVariant::VariantTypeArray)) ? 1 : 0;
  }
};

namespace
{

const yajl_callbacks callbacks = {
    JsonParserEvents::Null,     JsonParserEvents::Boolean,      nullptr,
    nullptr,                    JsonParserEvents::Number,       JsonParserEvents::String,
    JsonParserEvents::StartMap, JsonParserEvents::MapKey,       JsonParserEvents::EndContainer,
    JsonParserEvents::StartArray, JsonParserEvents::EndContainer,
};

} // namespace

void CSimpleParseCallback::OnParsed(CVariant* value)
{
  // The parser frees the delivered root right after this call.
  m_parsed = std::move(*value);
}

CJsonParser::CJsonParser(IParseCallback& callback) : m_callback(callback)
{
  m_handle = yajl_alloc(&callbacks, nullptr, this);
  if (m_handle)
    yajl_config(m_handle, yajl_allow_comments, 1);
}

CJsonParser::~CJsonParser()
{
  if (m_handle)
    yajl_free(m_handle);
  // A parse that stopped half-way still owns its unfinished root.
  if (!m_parse.empty())
    delete m_parse.front();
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

bool CJsonParser::PushValue(CVariant&& value)
{
  const CVariant::VariantType type = value.type();
  const bool container =
      type == CVariant::VariantTypeArray || type == CVariant::VariantTypeObject;
  if (container && m_parse.size() >= MaxDepth)
    return false;

  CVariant* pushed = nullptr;
  switch (m_status)
  {
    case StateObject:
    {
      CVariant& member = (*m_parse.back())[m_key];
      member = std::move(value);
      pushed = &member;
      break;
    }
    case StateArray:
    {
      CVariant& array = *m_parse.back();
      array.push_back(std::move(value));
      pushed = &array[array.size() - 1];
      break;
    }
    case StateNone:
      if (!m_parse.empty())
        return false;
      pushed = new CVariant(std::move(value));
      break;
  }
  m_parse.push_back(pushed);

  if (type == CVariant::VariantTypeObject)
    m_status = StateObject;
  else if (type == CVariant::VariantTypeArray)
    m_status = StateArray;
  else
    m_status = StateNone;
  return true;
}

void CJsonParser::PopValue()
{
  if (m_parse.empty())
    return;
  CVariant* top = m_parse.back();
  m_parse.pop_back();
  if (m_parse.empty())
  {
    m_callback.OnParsed(top);
    delete top;
    m_status = StateNone;
    return;
  }

  const CVariant::VariantType type = m_parse.back()->type();
  if (type == CVariant::VariantTypeObject)
    m_status = StateObject;
  else if (type == CVariant::VariantTypeArray)
    m_status = StateArray;
  else
    m_status = StateNone;
}
