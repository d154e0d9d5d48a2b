// UStartup.h — what the conversion core prepares before the application object exists and
// frees after it: the logger registry, the debug memory log on "Global", and the start-up
// settings ("config.ini" in the per-user folder, "NotShowLaunch" in the registry store).
#pragma once

// A setting that cannot be read is logged at level error and left at its default. A locale
// of the environment that is not installed becomes "C" with a warning (UEnvironmentLocale).
void InitializeCoreUnits();
// Frees the debug memory log and every logger.
void FinalizeCoreUnits();
