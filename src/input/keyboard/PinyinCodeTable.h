#pragma once

#include <cstddef>
#include <map>
#include <string>

struct PinyinRow
{
  const char* syllable;
  const wchar_t* characters;
};

// The rows of the built-in table, in ascending syllable order
// (PinyinCodeTableData.cpp, written by tools/make-pinyin-table).
extern const PinyinRow PinyinRows[];
extern const size_t PinyinRowCount;

// Syllable to candidate characters; built on first use, read-only after.
const std::map<std::string, std::wstring>& PinyinCodeTable();
