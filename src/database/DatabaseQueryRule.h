#pragma once

// One leaf of the selections of smart playlists, library filters and the
// texture cache's queries: a field, an operator and its values, read and
// written as XML and as a variant (the JSON form), and turned into an SQL
// condition. The field vocabulary (names, columns, kinds) belongs to the
// derived class.

#include <string>
#include <vector>

class CDatabase;
class CVariant;
class TiXmlNode;

class CDatabaseQueryRule
{
public:
  enum SEARCH_OPERATOR
  {
    OPERATOR_CONTAINS = 1,
    OPERATOR_DOES_NOT_CONTAIN = 2,
    OPERATOR_EQUALS = 3,
    OPERATOR_DOES_NOT_EQUAL = 4,
    OPERATOR_STARTS_WITH = 5,
    OPERATOR_ENDS_WITH = 6,
    OPERATOR_GREATER_THAN = 7,
    OPERATOR_LESS_THAN = 8,
    OPERATOR_AFTER = 9,
    OPERATOR_BEFORE = 10,
    OPERATOR_IN_THE_LAST = 11,
    OPERATOR_NOT_IN_THE_LAST = 12,
    OPERATOR_TRUE = 13,
    OPERATOR_FALSE = 14,
    OPERATOR_BETWEEN = 15,
  };

  enum FIELD_KIND
  {
    FIELD_KIND_TEXT = 0,
    // Compared as a number: the column cast to a decimal.
    FIELD_KIND_NUMBER = 1,
    FIELD_KIND_DATE = 2,
    FIELD_KIND_PLAYLIST = 3,
    // Compared as a number: the column cast to an integer.
    FIELD_KIND_DURATION = 4,
    FIELD_KIND_FLAG = 5,
    // The value is a comma-separated list matched with IN.
    FIELD_KIND_TEXT_LIST = 6,
  };

  CDatabaseQueryRule() = default;
  virtual ~CDatabaseQueryRule() = default;

  // An object with "field", "operator" and "value" (a text or an array of
  // texts).
  virtual bool Load(const CVariant& obj);
  // A "rule" element with the attributes field and operator, holding one
  // text or "value" elements; texts are converted from the encoding.
  virtual bool Load(const TiXmlNode* node, const std::string& encoding = "UTF-8");
  // Into an object (a null variant takes nothing).
  virtual bool Save(CVariant& obj) const;
  // Adds a "rule" element.
  virtual bool Save(TiXmlNode* parent) const;
  // The condition, without WHERE; empty when the rule gives none.
  virtual std::string BuildWhere(CDatabase& db, const std::string& mediaType) const;

  // The vocabulary of the derived class.
  virtual std::string ColumnFor(int field, const std::string& mediaType) const = 0;
  virtual int KindOfField(int field) const = 0;
  virtual std::string FieldName(int field) const = 0;
  virtual int FieldId(const std::string& name) const = 0;

  // Matched ignoring ASCII case; "contains" for a name not in the table.
  static int OperatorFromName(const std::string& name);
  // "contains" for a code not in the table.
  static std::string OperatorName(int op);
  static std::string OperatorLabel(int op);
  static std::vector<std::string> OperatorNames();

  // The values joined by " / ", the rule editor's one-line form.
  std::string ValuesText() const;
  void SetValuesText(const std::string& text);
  // "0" for an empty value of a number or duration field.
  std::string ValueForSql(const std::string& value) const;

  int m_field = 0;
  int m_operator = OPERATOR_CONTAINS;
  std::vector<std::string> m_values;

protected:
  virtual std::string FormatValue(const std::string& operatorFormat, const std::string& value,
                                  CDatabase& db, const std::string& mediaType) const;
  virtual std::string BuildCondition(const std::string& negation, const std::string& operatorFormat,
                                     const std::string& value, CDatabase& db,
                                     const std::string& mediaType) const;
  // The field's column, cast for comparison, followed by the negation and
  // the formatted operator.
  std::string ColumnCondition(const std::string& negation, const std::string& formatted,
                              const std::string& value, const std::string& mediaType) const;
  virtual int OperatorFor(const std::string& mediaType) const;
  // The SQL that follows the column, with "%s" for the value.
  virtual std::string OperatorFormat(int op) const;
  // The condition of the operators "true" and "false"; none in the base.
  virtual std::string BooleanCondition(const std::string& negation,
                                       const std::string& mediaType) const;

private:
  bool IsNumeric() const;
  // A value that goes into SQL unquoted, as a number printed by this
  // program: outside input must not add SQL of its own.
  std::string NumberForSql(const std::string& value) const;
};
