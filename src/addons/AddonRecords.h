#pragma once

#include "addons/Addon.h"
#include "filesystem/protocols/AddonServices.h"

// What the folders over add-ons and the libraries above read of an add-on
// object: its record as the add-on service tables carry it.
AddonRecordPtr AddonRecordOf(const ADDON::AddonPtr& addon);
AddonRecords AddonRecordsOf(const ADDON::VECADDONS& addons);
