/*
 * Declares a string getter; includers also receive the string and tinyxml headers through it.
 */
#pragma once

#include <string>

#include <tinyxml.h>

std::string BaseName();
