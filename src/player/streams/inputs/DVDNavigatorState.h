#pragma once

#include <cstdint>
#include <string>

// What a saved DVD navigator state holds: the navigation machine's registers
// and position, and its resume point. Plain data; zero means unset.
struct DVDNavigatorStateRecord
{
  uint16_t sprm[24] = {};
  uint16_t gprm[16] = {};
  uint8_t gprmMode[16] = {};
  int32_t gprmTimeSec[16] = {};
  int32_t gprmTimeUsec[16] = {};

  int32_t domain = 0;
  int32_t vtsn = 0;
  int32_t pgcn = 0;
  int32_t pgn = 0;
  int32_t celln = 0;
  int32_t cellRestart = 0;
  int32_t blockn = 0;

  int32_t rsmVtsn = 0;
  int32_t rsmBlockn = 0;
  uint16_t rsmSprm[5] = {};
  int32_t rsmPgcn = 0;
  int32_t rsmCelln = 0;
};

// The "navstate" document of a state record, printed compactly.
bool GetNavigatorStateXml(std::string& out, const DVDNavigatorStateRecord& state);
// Fills the record from a "navstate" document; fields the document leaves
// out keep what the caller put there. False for a document that does not
// parse, has another root, or is deeper or larger than a navstate can be.
bool SetNavigatorStateXml(DVDNavigatorStateRecord& state, const std::string& xml);
