#include "UDateFormatParser.h"

#include <algorithm>
#include <cmath>

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {

const char* const kDefaultMask = "yyyy-mm-dd hh24:mi:ss";
// The century group of "yyyymmdd" and the one-digit fraction of "… ss.f".
const char* const kCenturyGroup = "(19|20)";
const char* const kTenthsGroup = R"((\d))";

// Relative order of year, month and day in a mask ("MDY"); minutes ("mi") and day names
// ("dy") do not count.
std::string MaskOrder(std::string_view mask) {
    std::string lower = LowerCase(mask);
    std::pair<size_t, char> parts[] = {
        {lower.find("yy"), 'Y'}, {std::min(lower.find("mm"), lower.find("mon")), 'M'}, {lower.find("dd"), 'D'}};
    std::sort(std::begin(parts), std::end(parts));
    std::string order;
    for (const auto& [at, letter] : parts)
        if (at != std::string::npos) order += letter;
    return order;
}

// Relative order of year, month and day in a short date format of the settings ("M/d/yyyy").
std::string FormatOrder(std::string_view format) {
    std::pair<size_t, char> parts[] = {{std::string::npos, 'Y'}, {std::string::npos, 'M'}, {std::string::npos, 'D'}};
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(format[i])));
        for (auto& p : parts)
            if (p.first == std::string::npos && c == std::tolower(p.second)) p.first = i;
    }
    std::sort(std::begin(parts), std::end(parts));
    std::string order;
    for (const auto& [at, letter] : parts)
        if (at != std::string::npos) order += letter;
    return order;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool ListHasText(const std::vector<std::string>& list, std::string_view text) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, text); });
}

// Milliseconds of a fraction's digits: "5" is 500, "12" is 120, "1234567" is 123 (cut).
int FractionMilliseconds(const std::string& digits) {
    int ms = 0;
    for (size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return ms;
}

// Two-digit years: 00–29 are 2000–2029, 30–99 are 1930–1999.
int PivotYear(int yy) { return yy < 30 ? 2000 + yy : 1900 + yy; }

bool IsExcelMask(std::string_view mask) {
    return mask == "Excel DateTime" || mask == "Excel Date" || mask == "Excel Time";
}

// The serial number of a spreadsheet date, read with "." whatever the locale.
double ReadSerial(std::string_view text) {
    double v = 0;
    if (!TryStrToFloat(text, v, TFormatSettings::UsEnglish()))
        throw EConvertError(Format("'%.*s' is not a valid date serial number", int(text.size()), text.data()));
    // TDateTime covers 0001-01-01 to 9999-12-31.
    if (!(v >= -693593.0 && v < 2958466.0)) throw EConvertError(Format("'%g' is not a valid date and time", v));
    return v;
}

const TFormatSettings& Fixed() {
    static const TFormatSettings fs = TFormatSettings::UsEnglish();
    return fs;
}

}  // namespace

TDateFormatParser::TDateFormatParser(const TFormatSettings& fs)
    : settings_(fs), localeOrder_(FormatOrder(fs.ShortDateFormat)), translator_(fs) {}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::AfterConstruction() {
    if (constructed_) return;
    constructed_ = true;
    InitFragments();
    InitMaskPatterns();
    InitDisplayMasks();
    InitSupportedMasks();
    InitMaskChoices();
}

void TDateFormatParser::InitFragments() {
    for (const TDateFragment& f : DateFragmentList()) fragments_.emplace_back(f.Expression, f.Name);
}

void TDateFormatParser::InitMaskPatterns() {
    static const TRegEx groupText(R"(\([^\(]*\))");
    for (const TDateFormatDetector::TEntry& e : detector_.Table()) {
        TPattern p{e.Mask, &e.Expression, {}};
        for (const TRegExMatch& m : groupText.Matches(e.Expression.Pattern())) {
            const auto f = std::find_if(fragments_.begin(), fragments_.end(),
                                        [&](const auto& pair) { return pair.first == m.Value(); });
            p.Groups.push_back(f != fragments_.end() ? f->second : m.Value());
        }
        maskPatterns_.push_back(std::move(p));
    }
}

void TDateFormatParser::InitDisplayMasks() {
    for (const TPattern& p : maskPatterns_) {
        const std::string display = TranslateMask(p.Mask);
        const auto it = std::find_if(displayMasks_.begin(), displayMasks_.end(),
                                     [&](const auto& pair) { return pair.first == display; });
        if (it != displayMasks_.end()) it->second = p.Mask;
        else displayMasks_.emplace_back(display, p.Mask);
    }
}

void TDateFormatParser::InitMaskChoices() {
    maskChoices_.push_back(kAutoDetect);
    for (const auto& d : displayMasks_) maskChoices_.push_back(d.first);
}

void TDateFormatParser::InitSupportedMasks() {}
void TDateFormatParser::ConvertSupportedMask() {}
void TDateFormatParser::CleanValue() {}
std::string TDateFormatParser::TranslateMask(const std::string& mask) const { return mask; }
std::string TDateFormatParser::TranslateFieldMask(const std::string& mask, TFieldType) const { return mask; }

std::string TDateFormatParser::GetDefaultMask() const { return TranslateMask(kDefaultMask); }

void TDateFormatParser::ResetTranslationCache() {
    monthMaskCache_.clear();
    amPmMaskCache_.clear();
}

int TDateFormatParser::LocaleScore(const std::string& mask) const {
    const std::string order = MaskOrder(mask);
    if (order.size() >= 2 && order == localeOrder_) return 2;
    const size_t m = order.find('M'), d = order.find('D');
    const size_t lm = localeOrder_.find('M'), ld = localeOrder_.find('D');
    if (m != std::string::npos && d != std::string::npos && lm != std::string::npos && ld != std::string::npos &&
        (m < d) == (lm < ld))
        return 1;
    return 0;
}

std::string TDateFormatParser::ChooseMask(const std::vector<std::string>& masks) const {
    if (masks.empty()) return kCannotDetect;
    const std::string* best = &masks[0];
    int bestScore = LocaleScore(*best);
    for (const std::string& m : masks)
        if (const int s = LocaleScore(m); s > bestScore) best = &m, bestScore = s;
    return *best;
}

std::string TDateFormatParser::DetectMask(std::string_view text) {
    ResetTranslationCache();
    return ChooseMask(detector_.DetectAll(text));
}

std::string TDateFormatParser::ChooseColumnMask(const TSampleRows& rows, size_t column, bool skipNA) const {
    // Count, per mask of the table, the recognised cells it fits.
    std::vector<int> counts(maskPatterns_.size(), 0);
    bool any = false;
    for (const auto& row : rows) {
        if (column >= row.size()) continue;
        const std::string& cell = row[column];
        if (cell.empty() || (skipNA && SameText(cell, "N/A"))) continue;
        const std::string prepared = TDateFormatDetector::PrepareText(cell);
        for (size_t i = 0; i < maskPatterns_.size(); ++i)
            if (maskPatterns_[i].Expression->IsMatch(prepared)) ++counts[i], any = true;
    }
    if (!any) return kCannotDetect;
    size_t best = 0;
    for (size_t i = 1; i < counts.size(); ++i) {
        if (counts[i] > counts[best] ||
            (counts[i] == counts[best] && LocaleScore(maskPatterns_[i].Mask) > LocaleScore(maskPatterns_[best].Mask)))
            best = i;
    }
    return maskPatterns_[best].Mask;
}

std::string TDateFormatParser::DetectColumnMask(const TSampleRows& rows, size_t column) {
    if (rows.empty() || column >= rows[0].size()) return "CANNOT DETECT";
    ResetTranslationCache();
    return ChooseColumnMask(rows, column, false);
}

std::string TDateFormatParser::DetectColumnTargetMask(const TSampleRows& rows, size_t column) {
    const std::string fallback = GetDefaultMask();
    if (rows.empty() || column >= rows[0].size()) return fallback;
    ResetTranslationCache();
    const std::string mask = ChooseColumnMask(rows, column, true);
    if (UpperCase(mask) == "CANNOT DETECT") return fallback;
    return mask == fallback ? mask : TranslateMask(mask);
}

std::string TDateFormatParser::DetectTargetMask(std::string_view text) {
    const std::string mask = TranslateMask(DetectMask(text));
    return UpperCase(mask) == "CANNOT DETECT" ? GetDefaultMask() : mask;
}

std::string TDateFormatParser::ConvertValue(std::string_view value, std::string_view maskOption) {
    currentValue_ = std::string(value);
    if (currentValue_.empty()) return currentValue_;
    maskOption_ = std::string(maskOption);
    if (LowerCase(maskOption_) == kDetectPerRecord) {
        currentMask_ = ChooseMask(detector_.DetectAll(currentValue_));
    } else {
        const auto it = std::find_if(displayMasks_.begin(), displayMasks_.end(),
                                     [&](const auto& pair) { return pair.first == maskOption_; });
        currentMask_ = it != displayMasks_.end() ? it->second : maskOption_;
    }
    if (IsSupportedMask(currentMask_)) ConvertSupportedMask();
    else if (IsExcelMask(currentMask_)) ConvertExcelSerial();
    CleanValue();
    return currentValue_;
}

bool TDateFormatParser::IsSupportedMask(std::string_view mask) const { return ListHasText(supportedMasks_, mask); }

void TDateFormatParser::ConvertExcelSerial() {
    const double serial = ReadSerial(currentValue_);
    if (serial < 1) currentValue_ = FormatDateTime("hh:nn:ss", serial, Fixed());
    else if (Contains(currentValue_, ".")) currentValue_ = FormatDateTime("yyyy-mm-dd hh:nn:ss", serial, Fixed());
    else currentValue_ = FormatDateTime("yyyy-mm-dd", serial, Fixed());
}

// --- clean-up steps -------------------------------------------------------------------------

bool TDateFormatParser::NeedsMonthTranslation() {
    if (ListHasText(monthMaskCache_, currentMask_)) return true;
    if (Contains(UpperCase(currentMask_), "MON") && translator_.HasLocalMonthName(currentValue_)) {
        monthMaskCache_.push_back(currentMask_);
        return true;
    }
    return false;
}

bool TDateFormatParser::NeedsAmPmTranslation() {
    if (ListHasText(amPmMaskCache_, currentMask_)) return true;
    if (Contains(currentMask_, "AM") && translator_.HasLocalAmPm(currentValue_)) {
        amPmMaskCache_.push_back(currentMask_);
        return true;
    }
    return false;
}

bool TDateFormatParser::IsISODateMask() const { return Contains(currentMask_, "ISODate"); }
bool TDateFormatParser::HasTimeZone() const { return Contains(currentMask_, "TZR") || IsISODateMask(); }
bool TDateFormatParser::HasFraction() const { return Contains(currentMask_, "f") || IsISODateMask(); }
bool TDateFormatParser::HasDayName() const { return Contains(currentMask_, "dy"); }

void TDateFormatParser::TranslateMonthNames() {
    if (NeedsMonthTranslation()) currentValue_ = translator_.TranslateMonthNames(currentValue_);
}

void TDateFormatParser::TranslateAmPm() {
    if (NeedsAmPmTranslation()) currentValue_ = translator_.TranslateAmPm(currentValue_);
}

void TDateFormatParser::UnwrapISODate() {
    if (!IsISODateMask()) return;
    const std::string open = "ISODate(\"";
    const size_t from = currentValue_.find(open);
    if (from == std::string::npos) return;
    const size_t start = from + open.size();
    const size_t end = currentValue_.find("\")", start);
    if (end == std::string::npos) return;
    currentValue_ = currentValue_.substr(start, end - start);
}

void TDateFormatParser::StripTimeZone() {
    if (!HasTimeZone()) return;
    static const TRegEx zone(R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
    // The zone is removed where it was found, at the end, not at an equal text further left.
    if (const TRegExMatch m = zone.Match(currentValue_); m.Success)
        currentValue_.erase(m.Groups[0].Index, m.Groups[0].Length);
    for (const char* word : {"GMT", "UTC"}) {
        const std::string_view v(currentValue_);
        if (v.size() >= 3 && v.substr(v.size() - 3) == word) currentValue_ = TrimRight(v.substr(0, v.find(word)));
    }
}

void TDateFormatParser::StripTrailingZ() {
    if (!currentValue_.empty() && currentValue_.back() == 'Z') currentValue_.pop_back();
}

void TDateFormatParser::StripFraction() {
    if (!HasFraction()) return;
    static const TRegEx fraction(R"(([\:|\.]\d{1,9})\s?[A|a|P|p]?[M|m]?$)");
    if (const TRegExMatch m = fraction.Match(currentValue_); m.Success)
        currentValue_.erase(m.Groups[1].Index, m.Groups[1].Length);
}

void TDateFormatParser::ReplaceTSeparator() {
    // Only the separator between date and time ("05T14"), so the T of "UTC" or a day name stays.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 1; i + 1 < currentValue_.size(); ++i)
        if ((currentValue_[i] == 'T' || currentValue_[i] == 't') && digit(currentValue_[i - 1]) &&
            digit(currentValue_[i + 1])) {
            currentValue_[i] = ' ';
            return;
        }
}

void TDateFormatParser::StripDayName() {
    if (!HasDayName()) return;
    const size_t at = currentValue_.find(Contains(currentMask_, "dy,") ? ',' : ' ');
    currentValue_ = at == std::string::npos ? Trim(currentValue_) : Trim(std::string_view(currentValue_).substr(at + 1));
}

// --- parsing ----------------------------------------------------------------------------------

const TDateFormatParser::TPattern* TDateFormatParser::FindPattern(std::string_view mask) const {
    for (const TPattern& p : maskPatterns_)
        if (p.Mask == mask) return &p;
    return nullptr;
}

bool TDateFormatParser::TryParse(const std::string& prepared, const TPattern& pattern, TDateTime& result) const {
    const TRegExMatch m = pattern.Expression->Match(prepared);
    if (!m.Success) return false;
    if (IsExcelMask(pattern.Mask)) {
        result = ReadSerial(prepared);
        return true;
    }
    if (pattern.Mask == "ISODate") {
        // ISODATE("…"): the quoted text is read by its own mask.
        const size_t open = prepared.find("(\""), close = prepared.rfind("\")");
        if (open == std::string::npos || close == std::string::npos || close <= open + 2) return false;
        const std::string inner = prepared.substr(open + 2, close - open - 2);
        const TPattern* own = FindPattern(ChooseMask(detector_.DetectAll(inner)));
        return own && own != &pattern && TryParse(TDateFormatDetector::PrepareText(inner), *own, result);
    }
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    int century = 0;
    bool yearTaken = false, hourTaken = false, minuteTaken = false;
    std::string designator;
    for (size_t i = 0; i < pattern.Groups.size() && i + 1 < m.Groups.size(); ++i) {
        const TRegExGroup& g = m.Groups[i + 1];
        if (!g.Success) continue;
        const std::string& name = pattern.Groups[i];
        const std::string text = Trim(g.Value);
        const int n = StrToIntDef(text, 0);
        if (name == "YEAR_4_REG") {
            year = n;
            yearTaken = true;
        } else if (name == "YEAR_2_REG") {
            // After a four-digit year this group holds the hundredths of a second.
            if (yearTaken) {
                msec = FractionMilliseconds(text);
            } else {
                year = century ? century * 100 + n : PivotYear(n);
                yearTaken = true;
            }
        } else if (name == kCenturyGroup) {
            century = n;
        } else if (name == "MONTH_D_REG" || name == "MONTH_D_2_REG") {
            month = n;
        } else if (name == "MONTH_W_REG") {
            month = translator_.MonthNumber(text);
            if (!month) throw EConvertError(Format("'%s' is not a month name", text.c_str()));
        } else if (name == "DAY_REG" || name == "DAY_2_REG") {
            day = n;
        } else if (name == "HOUR_REG") {
            // A second hour or minute group belongs to a time zone, which is not applied.
            if (!hourTaken) {
                hour = n;
                hourTaken = true;
            }
        } else if (name == "MINUTE_REG") {
            if (!minuteTaken) {
                minute = n;
                minuteTaken = true;
            }
        } else if (name == "SECOND_REG") {
            second = n;
        } else if (name.find('F') != std::string::npos || name == kTenthsGroup) {
            msec = FractionMilliseconds(text);
        } else if (name == R"(([^\d\s]*))") {
            designator = text;
        }
    }
    if (hourTaken && Contains(pattern.Mask, "AM")) {
        const std::string folded = FoldWordCase(designator);
        const auto& local = translator_.AmPmNames();
        const bool pm = Contains(UpperCase(designator), "PM") || (!local[1].empty() && folded == FoldWordCase(local[1]));
        const bool am = !pm && (Contains(UpperCase(designator), "AM") || (!local[0].empty() && folded == FoldWordCase(local[0])));
        // 12 AM is midnight, 12 PM noon; any other hour gains 12 with PM.
        if (pm && hour != 12) hour += 12;
        else if (am && hour == 12) hour = 0;
    }
    result = EncodeDateTime(year, month, day, hour, minute, second, msec);
    return true;
}

TDateTime TDateFormatParser::ParseDateTime(std::string_view value, std::string_view mask) const {
    const std::string prepared = TDateFormatDetector::PrepareText(value);
    TDateTime result = 0;
    if (const TPattern* p = FindPattern(mask); p && TryParse(prepared, *p, result)) return result;
    // The value does not fit the mask: read it by its own notation, never as a default date.
    const std::string own = ChooseMask(detector_.DetectAll(prepared));
    if (const TPattern* p = FindPattern(own); p && TryParse(prepared, *p, result)) return result;
    const std::string v(value), m(mask);
    throw EConvertError(Format("'%s' is not a valid date for the mask \"%s\"", v.c_str(), m.c_str()));
}
