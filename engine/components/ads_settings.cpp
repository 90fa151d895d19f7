/*
 * Forwards the date format to the engine's settings and keeps no copy.
 */
#include "engine/components/ads_settings.h"

#include "engine/settings/settings.h"

std::string TAdsSettings::DateFormat() const { return engine::dateFormat(); }

void TAdsSettings::SetDateFormat(const std::string& format) { engine::setDateFormat(format); }
