/*
 * Turns one rule, a field with an operator and its values, into an SQL condition, and reads and
 * writes it as XML or as a variant. Load stores the ids and values; BuildWhere picks a format from
 * the operator, lets FormatValue put each value into it and ColumnCondition set the column in
 * front, then joins the results. The kind of the field, supplied by the derived class, decides
 * casts, quoting and number checks. The operators true, false and between leave that path early in
 * BuildWhere.
 */
#include "database/DatabaseQueryRule.h"

#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Database.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include <tinyxml.h>

namespace
{

// The user's text is matched as typed: its "%" and "_" (and the escape
// character itself) stand for themselves, on SQLite and MariaDB alike.
constexpr const char* LikeEscape = " ESCAPE '!'";

// One row serves the lookups from code to name, name to code and code to label. The name is what
// saved rules carry, so after renaming one, rules stored under the old name load as "contains".
struct Operator
{
  int code;
  const char* name;
  uint32_t label;
};

const Operator Operators[] = {
    {CDatabaseQueryRule::OPERATOR_CONTAINS, "contains", 21400},
    {CDatabaseQueryRule::OPERATOR_DOES_NOT_CONTAIN, "doesnotcontain", 21401},
    {CDatabaseQueryRule::OPERATOR_EQUALS, "is", 21402},
    {CDatabaseQueryRule::OPERATOR_DOES_NOT_EQUAL, "isnot", 21403},
    {CDatabaseQueryRule::OPERATOR_STARTS_WITH, "startswith", 21404},
    {CDatabaseQueryRule::OPERATOR_ENDS_WITH, "endswith", 21405},
    {CDatabaseQueryRule::OPERATOR_GREATER_THAN, "greaterthan", 21406},
    {CDatabaseQueryRule::OPERATOR_LESS_THAN, "lessthan", 21407},
    {CDatabaseQueryRule::OPERATOR_AFTER, "after", 21408},
    {CDatabaseQueryRule::OPERATOR_BEFORE, "before", 21409},
    {CDatabaseQueryRule::OPERATOR_IN_THE_LAST, "inthelast", 21410},
    {CDatabaseQueryRule::OPERATOR_NOT_IN_THE_LAST, "notinthelast", 21411},
    {CDatabaseQueryRule::OPERATOR_TRUE, "true", 20122},
    {CDatabaseQueryRule::OPERATOR_FALSE, "false", 20424},
    {CDatabaseQueryRule::OPERATOR_BETWEEN, "between", 21456},
};

constexpr uint32_t UnknownOperatorLabel = 16018;

const Operator* FindOperator(int code)
{
  for (const Operator& entry : Operators)
  {
    if (entry.code == code)
      return &entry;
  }
  return nullptr;
}

// These two operators take no value, so Load and Save accept them without one and BuildWhere hands
// them to BooleanCondition.
bool IsBoolean(int op)
{
  return op == CDatabaseQueryRule::OPERATOR_TRUE || op == CDatabaseQueryRule::OPERATOR_FALSE;
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

// A decimal number as written in a rule (sign, digits, point, exponent,
// blanks around), printed back as this program prints it; nothing for any
// other text.
std::optional<std::string> PrintedNumber(std::string text)
{
  TextUtils::Trim(text);
  // std::from_chars accepts no leading plus sign, so "+7" has to become "7" first.
  if (!text.empty() && text[0] == '+')
    text.erase(0, 1);
  size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  // Digits before and after the point count together: "5." and ".5" pass, while "." and "-" are
  // refused.
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i)
    ++digits;
  bool whole = true;
  if (i < text.size() && text[i] == '.')
  {
    whole = false;
    for (++i; i < text.size() && IsDigit(text[i]); ++i)
      ++digits;
  }
  if (digits == 0)
    return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
  {
    whole = false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    size_t exponentDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      ++exponentDigits;
    if (exponentDigits == 0)
      return std::nullopt;
  }
  // The whole text has to be used up: "12 OR 1" stops at the blank after 12 and gives nothing.
  if (i != text.size())
    return std::nullopt;

  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // Whole numbers go through int64_t, which keeps each digit where a double would round a long
  // one; "007" gives "7". One too large for int64_t falls through to the double below.
  if (whole)
  {
    int64_t integer = 0;
    if (std::from_chars(begin, end, integer).ec == std::errc())
      return std::to_string(integer);
  }
  double number = 0.0;
  if (std::from_chars(begin, end, number).ec != std::errc() || !std::isfinite(number))
    return std::nullopt;
  // to_chars prints the shortest text that reads back as the same double, "1.50" as "1.5", and
  // that fits well within 64 characters. It writes no terminating zero, so the string is cut at
  // result.ptr.
  char printed[64];
  const auto result = std::to_chars(printed, printed + sizeof(printed), number);
  return std::string(printed, result.ptr);
}

} // namespace

// ---- Operators and values ----

int CDatabaseQueryRule::OperatorFromName(const std::string& name)
{
  for (const Operator& entry : Operators)
  {
    if (TextUtils::EqualsNoCase(name, entry.name))
      return entry.code;
  }
  return OPERATOR_CONTAINS;
}

std::string CDatabaseQueryRule::OperatorName(int op)
{
  const Operator* entry = FindOperator(op);
  return entry != nullptr ? entry->name : "contains";
}

std::string CDatabaseQueryRule::OperatorLabel(int op)
{
  // An unknown code gets a label of its own here, whereas OperatorName falls back to "contains".
  const Operator* entry = FindOperator(op);
  return GetServices<LocalizedStringServices>()->getLocalizedString(
      entry != nullptr ? entry->label : UnknownOperatorLabel);
}

std::vector<std::string> CDatabaseQueryRule::OperatorNames()
{
  std::vector<std::string> names;
  for (const Operator& entry : Operators)
    names.emplace_back(entry.name);
  return names;
}

std::string CDatabaseQueryRule::ValuesText() const
{
  return TextUtils::Join(m_values, " / ");
}

void CDatabaseQueryRule::SetValuesText(const std::string& text)
{
  // The blanks belong to the separator: "a / b" gives two values, "a/b" stays one.
  m_values = TextUtils::Split(text, " / ");
}

bool CDatabaseQueryRule::IsNumeric() const
{
  // Decides the quoting in OperatorFormat and the number check in FormatValue together, so the two
  // stay in step. Dates are not included; they are compared as quoted text.
  const int kind = KindOfField(m_field);
  return kind == FIELD_KIND_NUMBER || kind == FIELD_KIND_DURATION;
}

std::string CDatabaseQueryRule::ValueForSql(const std::string& value) const
{
  if (value.empty() && IsNumeric())
    return "0";
  return value;
}

std::string CDatabaseQueryRule::NumberForSql(const std::string& value) const
{
  if (const std::optional<std::string> number = PrintedNumber(value))
    return *number;
  // Compared with NULL, the rule selects nothing, on either engine.
  CLog::Log(LOGWARNING,
            "CDatabaseQueryRule: a value of the field %s is not a number; the rule selects nothing",
            FieldName(m_field).c_str());
  return "NULL";
}

// ---- Reading and writing ----

bool CDatabaseQueryRule::Load(const CVariant& obj)
{
  if (obj.type() != CVariant::VariantTypeObject || !obj["field"].isString() ||
      !obj["operator"].isString())
    return false;

  m_field = FieldId(obj["field"].asString());
  m_operator = OperatorFromName(obj["operator"].asString());
  m_values.clear();
  if (IsBoolean(m_operator))
    return true;

  const CVariant& value = obj["value"];
  if (value.isString())
  {
    m_values.push_back(value.asString());
    return true;
  }
  // By now the field and operator are replaced and the values cleared, so after a false from here
  // the caller cannot count on the earlier rule.
  if (!value.isArray())
    return false;
  for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
  {
    if (it->isString() && !it->asString().empty())
      m_values.push_back(it->asString());
  }
  // An array without usable texts still leaves one empty value. Save then accepts the rule, and
  // "is" on a text field finds empty and missing columns.
  if (m_values.empty())
    m_values.emplace_back();
  return true;
}

bool CDatabaseQueryRule::Load(const TiXmlNode* node, const std::string& encoding)
{
  if (node == nullptr)
    return false;
  const TiXmlElement* element = node->ToElement();
  if (element == nullptr)
    return false;
  const char* field = element->Attribute("field");
  const char* op = element->Attribute("operator");
  if (field == nullptr || op == nullptr)
    return false;

  m_field = FieldId(field);
  m_operator = OperatorFromName(op);
  m_values.clear();
  if (IsBoolean(m_operator))
    return true;

  // An empty encoding takes the text as it stands; texts that end up empty are dropped.
  const auto add = [&](const std::string& text) {
    std::string value = text;
    if (!encoding.empty())
      CCharsetConverter::ToUtf8(encoding, text, value, false);
    if (!value.empty())
      m_values.push_back(std::move(value));
  };

  const TiXmlNode* first = element->FirstChild();
  if (first == nullptr)
    return false;
  // The first child decides the form: text directly inside the rule is its single value, an
  // element leads to the list of "value" elements. Another kind of first child, such as an XML
  // comment, makes Load refuse the rule.
  if (first->Type() == TiXmlNode::TINYXML_TEXT)
  {
    add(first->ValueStr());
    return true;
  }
  if (first->Type() != TiXmlNode::TINYXML_ELEMENT)
    return false;
  for (const TiXmlElement* value = element->FirstChildElement("value"); value != nullptr;
       value = value->NextSiblingElement("value"))
  {
    const TiXmlNode* text = value->FirstChild();
    if (text != nullptr && text->Type() == TiXmlNode::TINYXML_TEXT)
      add(text->ValueStr());
  }
  return true;
}

bool CDatabaseQueryRule::Save(TiXmlNode* parent) const
{
  // Load refuses an element without children unless the operator is true or false, so a rule
  // without values is written for those two only.
  if (parent == nullptr || (m_values.empty() && !IsBoolean(m_operator)))
    return false;

  TiXmlElement rule("rule");
  rule.SetAttribute("field", FieldName(m_field));
  rule.SetAttribute("operator", OperatorName(m_operator));
  for (const std::string& value : m_values)
  {
    TiXmlElement element("value");
    const TiXmlText text(value);
    element.InsertEndChild(text);
    // InsertEndChild stores a copy, so an element has to be complete before it is inserted, and
    // the local one may then go out of scope.
    rule.InsertEndChild(element);
  }
  parent->InsertEndChild(rule);
  return true;
}

bool CDatabaseQueryRule::Save(CVariant& obj) const
{
  if (obj.isNull() || (m_values.empty() && !IsBoolean(m_operator)))
    return false;

  obj["field"] = FieldName(m_field);
  obj["operator"] = OperatorName(m_operator);
  CVariant values(CVariant::VariantTypeArray);
  for (const std::string& value : m_values)
    values.push_back(value);
  obj["value"] = std::move(values);
  return true;
}

// ---- SQL ----

int CDatabaseQueryRule::OperatorFor(const std::string&) const
{
  // A derived class can swap the operator for a media type. BuildWhere takes the format and the
  // negation from this result, while its test for true and false reads m_operator.
  return m_operator;
}

std::string CDatabaseQueryRule::OperatorFormat(int op) const
{
  // FormatValue builds the whole IN list for this kind and does not use the format.
  if (KindOfField(m_field) == FIELD_KIND_TEXT_LIST)
    return std::string();
  const bool numeric = IsNumeric();
  switch (op)
  {
    case OPERATOR_CONTAINS:
    case OPERATOR_DOES_NOT_CONTAIN:
      // PrepareSQL takes a printf-style format, hence the doubled percent signs: the value abc
      // gives LIKE '%abc%'. Both operators share this format, and the NOT comes from BuildWhere.
      return std::string(" LIKE '%%%s%%'") + LikeEscape;
    case OPERATOR_EQUALS:
      return numeric ? " = %s" : std::string(" LIKE '%s'") + LikeEscape;
    case OPERATOR_DOES_NOT_EQUAL:
      // Text uses the same LIKE as "is" and relies on the NOT from BuildWhere. A number has its
      // own != and must not get that NOT as well, which would be invalid SQL.
      return numeric ? " != %s" : std::string(" LIKE '%s'") + LikeEscape;
    case OPERATOR_STARTS_WITH:
      return std::string(" LIKE '%s%%'") + LikeEscape;
    case OPERATOR_ENDS_WITH:
      return std::string(" LIKE '%%%s'") + LikeEscape;
    case OPERATOR_GREATER_THAN:
    case OPERATOR_AFTER:
    case OPERATOR_IN_THE_LAST:
      return numeric ? " > %s" : " > '%s'";
    case OPERATOR_LESS_THAN:
    case OPERATOR_BEFORE:
    case OPERATOR_NOT_IN_THE_LAST:
      return numeric ? " < %s" : " < '%s'";
    case OPERATOR_TRUE:
      return " = 1";
    case OPERATOR_FALSE:
      return " = 0";
    default:
      return std::string();
  }
}

std::string CDatabaseQueryRule::BooleanCondition(const std::string&, const std::string&) const
{
  // BuildWhere returns this result directly, so a derived class has to override it for true and
  // false to give a condition.
  return std::string();
}

std::string CDatabaseQueryRule::FormatValue(const std::string& operatorFormat,
                                            const std::string& value, CDatabase& db,
                                            const std::string&) const
{
  const int kind = KindOfField(m_field);
  if (kind == FIELD_KIND_TEXT_LIST)
  {
    std::vector<std::string> items;
    // The value "a, b" becomes IN ('a','b'); trimming removes the blank after the comma, which
    // would otherwise be part of the second item.
    for (std::string item : TextUtils::Split(value, ','))
    {
      TextUtils::Trim(item);
      items.push_back(db.PrepareSQL("'%s'", item.c_str()));
    }
    return " IN (" + TextUtils::Join(items, ",") + ")";
  }

  if (kind == FIELD_KIND_DATE &&
      (m_operator == OPERATOR_IN_THE_LAST || m_operator == OPERATOR_NOT_IN_THE_LAST))
  {
    // The value is a length of time, not a date. It is subtracted from the current time, and the
    // format then compares the column with that day: greater for "in the last", less for "not in
    // the last".
    CDateTimeSpan period;
    period.SetFromPeriod(value);
    const CDateTime since = CDateTime::GetCurrentDateTime() - period;
    return db.PrepareSQL(operatorFormat.c_str(), since.GetAsDBDate().c_str());
  }

  std::string sqlValue = ValueForSql(value);
  // Where the format leaves the value unquoted it must be a number.
  if (IsNumeric() && operatorFormat.find('\'') == std::string::npos)
    sqlValue = NumberForSql(sqlValue);
  // The ESCAPE clause at the end marks a LIKE pattern. Only there may the value be escaped; in a
  // plain comparison the added escape characters would count as text.
  if (TextUtils::EndsWith(operatorFormat, LikeEscape))
    sqlValue = CDatabase::EscapeLike(sqlValue);
  return db.PrepareSQL(operatorFormat.c_str(), sqlValue.c_str());
}

std::string CDatabaseQueryRule::BuildCondition(const std::string& negation,
                                               const std::string& operatorFormat,
                                               const std::string& value, CDatabase& db,
                                               const std::string& mediaType) const
{
  const std::string formatted = FormatValue(operatorFormat, value, db, mediaType);
  // Field id 0, the default of m_field, gets a condition that is true for each row, so such a rule
  // does not narrow the selection.
  if (m_field == 0)
    return "1";
  return ColumnCondition(negation, formatted, value, mediaType);
}

std::string CDatabaseQueryRule::ColumnCondition(const std::string& negation,
                                                const std::string& formatted,
                                                const std::string& value,
                                                const std::string& mediaType) const
{
  const std::string column = ColumnFor(m_field, mediaType);
  std::string condition;
  switch (KindOfField(m_field))
  {
    // The cast matters for a column holding text, which would otherwise compare character by
    // character and put "10" before "9".
    case FIELD_KIND_NUMBER:
      condition = "CAST(" + column + " as DECIMAL(5,1))";
      break;
    case FIELD_KIND_DURATION:
      condition = "CAST(" + column + " as INTEGER)";
      break;
    default:
      condition = column;
      break;
  }
  // The negation goes between column and operator. For a text column title, "doesnotcontain" with
  // the value abc gives title NOT LIKE '%abc%' ESCAPE '!' OR title IS NULL.
  condition += negation + formatted;
  // "is" with an empty value also finds missing values, and a negated
  // match keeps the rows where the column is missing.
  if (value.empty() == negation.empty())
    condition += " OR " + column + " IS NULL";
  return condition;
}

std::string CDatabaseQueryRule::BuildWhere(CDatabase& db, const std::string& mediaType) const
{
  const int op = OperatorFor(mediaType);
  const std::string format = OperatorFormat(op);
  std::string negation;
  if (op == OPERATOR_DOES_NOT_CONTAIN || op == OPERATOR_FALSE ||
      (op == OPERATOR_DOES_NOT_EQUAL && !IsNumeric()))
    negation = " NOT";

  if (IsBoolean(m_operator))
    return BooleanCondition(negation, mediaType);

  if (op == OPERATOR_BETWEEN)
  {
    // The first value is the lower bound and the second the upper one; SQL's BETWEEN matches
    // nothing when they are swapped.
    if (m_values.size() != 2)
      return std::string();
    const std::string column = ColumnFor(m_field, mediaType);
    switch (KindOfField(m_field))
    {
      // These bounds go in unquoted and bypass FormatValue, so they need the same two steps here:
      // an empty bound becomes 0, and one that is not a number becomes NULL, which keeps the range
      // from matching.
      case FIELD_KIND_NUMBER:
        return db.PrepareSQL("CAST(%s as DECIMAL(5,1)) BETWEEN %s AND %s", column.c_str(),
                             NumberForSql(ValueForSql(m_values[0])).c_str(),
                             NumberForSql(ValueForSql(m_values[1])).c_str());
      case FIELD_KIND_DURATION:
        return db.PrepareSQL("CAST(%s as INTEGER) BETWEEN %s AND %s", column.c_str(),
                             NumberForSql(ValueForSql(m_values[0])).c_str(),
                             NumberForSql(ValueForSql(m_values[1])).c_str());
      default:
        return db.PrepareSQL("%s BETWEEN '%s' AND '%s'", column.c_str(), m_values[0].c_str(),
                             m_values[1].c_str());
    }
  }

  std::string where;
  for (const std::string& value : m_values)
  {
    // With a NOT in use a row has to pass the test for each value, so the parts are joined by AND:
    // NOT a OR NOT b would let through a row that matches just one of them. The brackets keep the
    // OR ... IS NULL of one part from mixing with that AND, which binds more tightly.
    if (!where.empty())
      where += negation.empty() ? " OR " : " AND ";
    where += "(" + BuildCondition(negation, format, value, db, mediaType) + ")";
  }
  return where;
}
