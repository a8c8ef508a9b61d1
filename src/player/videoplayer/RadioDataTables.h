#pragma once

#include <cstddef>
#include <cstdint>

// The fixed tables of radio data (RDS): the character set, the entity names
// stations put in radio text, programme types, and country codes by
// extended country code. Languages live in core/LanguageCodes.h.

// An RDS character 0x80-0xFE as ISO 8859-1; others as they are (0xFF, "no
// character", is the caller's to handle).
uint8_t RDSCharacterToLatin1(uint8_t character);

struct RDSEntity
{
  const char* name;
  const char* replacement; // UTF-8
};

// In the order they are replaced.
extern const RDSEntity RDSEntities[];
extern const size_t RDSEntityCount;

struct RDSProgrammeType
{
  const char* rdsKey;
  int rdsStringId;
  const char* rbdsKey; // "" where RBDS assigns nothing
  int rbdsStringId; // -1 then
};

// code 0-31.
const RDSProgrammeType& GetRDSProgrammeType(int code);

// The two-letter code for an extended country code's high nibble (0xA, 0xD,
// 0xE or 0xF), the PI country (1-15) and the column (0-6); null outside the
// tables.
const char* GetRDSCountryCode(int eccHighNibble, int piCountry, int column);
