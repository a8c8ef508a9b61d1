#pragma once

#include "addons/Addon.h"
#include "filesystem/protocols/AddonServices.h"

#include <set>
#include <vector>

// What the folders over add-ons and the libraries above read of an add-on
// object: its record as the add-on service tables carry it.
AddonRecordPtr AddonRecordOf(const ADDON::AddonPtr& addon);
AddonRecords AddonRecordsOf(const ADDON::VECADDONS& addons);
// The contents (1 audio, 2 image, 3 executable, 4 video) the add-on is
// listed under: those a plug-in source provides, none for other add-ons.
std::set<int> ProvidedContents(const ADDON::IAddon& addon);
// The content types (video, audio, image, executable add-ons) of those
// contents, for AddonRecord::otherTypes: a listing's type folders ask them.
std::vector<int> ContentTypes(const ADDON::IAddon& addon);
