// UXLSLocaleFormats.h — the format codes of the built-in number formats whose look belongs to
// the user's locale rather than to the workbook: dates, times, currency and accounting amounts.
// The codes are in the notation of the number-format masks (UXLSMask.h).
#pragma once
#include <string>

#include "UFormatSettings.h"

// Id 22: the date and the time; a whole day shows the date alone.
constexpr int kXLSDateTimeFormatId = 22;

// True for the ids that always show the locale's date or time (14, 20, 22), whatever text a
// file gives them.
bool IsLocaleDateTimeId(int id);

// The locale's code of built-in format `id`: 14, 27–31, 36 and 50–58 the short date; 20 and
// 32–35 the long time; 22 the short date and the long time; 5–8 currency amounts (6 and 8 red
// when negative) and 41–44 accounting amounts (42 and 44 with the currency symbol), the symbol
// and its place from the locale, negatives in parentheses or after a minus as the locale has
// them. Empty for every other id.
std::string LocaleFormatCode(int id, const TFormatSettings& fs);

// A date or time pattern of the run-time library's notation ("dd.MM.yyyy", "h:mm:ss AMPM") as
// a mask code ("dd.mm.yyyy", "h:mm:ss AM/PM").
std::string MaskCodeOfPattern(const std::string& pattern);
