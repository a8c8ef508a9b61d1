/*
 * Declares an int getter whose result MiddleValue passes on unchanged.
 */
#pragma once

int HiddenValue();
