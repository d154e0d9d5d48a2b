#include "UDBFDateFormatParser.h"

#include <array>

#include "UDateTime.h"
#include "UException.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

constexpr std::array<const char*, 27> kMasks = {
    "yyyy.mm.dd",
    "dd.mm.yyyy",
    "yyyymmdd",
    "yyyymm",
    "yymmdd",
    "dd/mm/yy",
    "dd.mm.yy",
    "dd-mm-yy",
    "yy.mm.dd",
    "yy/mm/dd",
    "dd mon yy",
    "mon dd, yy",
    "yyyy-mm-ddThh24:mi:ss.fff",
    "mm.dd.yyyy hh24.mi.ss",
    "dd.mm.yyyy hh24:mi:ss",
    "yyyymmdd hh24:mi:ss",
    "yyyy_mm_dd_hh24:mi:ss",
    "yyyy-mm-dd-hh24.mi.ss.ffffff",
    "yyyy-mm-dd hh24.mi.ss.ff",
    "yyyy.mm.dd hh24:mi:ss.fff",
    "yyyymmddhh24miss",
    "dd.mm.yyyy.",
    "dd.mm.yyyy. hh24:mi:ss",
    "yyyy:mm:dd",
    "yyyy:mm:dd hh24:mi:ss",
    "yyyy:mm:dd hh24:mi:ssTZR",
    "dy mon dd hh24:mi:ss TZR yyyy",
};

// Characters `from`..`to` (1-based, inclusive) of s; parts outside the text are dropped.
std::string Chars(const std::string& s, size_t from, size_t to) {
    if (from < 1 || from > s.size() || to < from) return {};
    return s.substr(from - 1, std::min(to, s.size()) - from + 1);
}

std::string Before(const std::string& s, std::string_view marker) {
    const size_t p = s.find(marker);
    return p == std::string::npos ? s : s.substr(0, p);
}

std::string After(const std::string& s, std::string_view marker) {
    const size_t p = s.find(marker);
    return p == std::string::npos ? std::string() : s.substr(p + marker.size());
}

// "dd.mm.yyyy" or "dd.mm.yyyy." → "yyyy-mm-dd".
std::string DayMonthYearDots(const std::string& date) {
    const auto parts = SplitByChar(date, '.');
    if (parts.size() < 3) return date;
    return parts[2] + "-" + parts[1] + "-" + parts[0];
}

// "dd/mm/yy" → "yy-mm-dd".
std::string ShortYearLast(const std::string& v) {
    return Chars(v, 7, 8) + "-" + Chars(v, 4, 5) + "-" + Chars(v, 1, 2);
}

std::string ReplaceFirst(const std::string& s, char from, char to) {
    std::string r = s;
    const size_t p = r.find(from);
    if (p != std::string::npos) r[p] = to;
    return r;
}

}  // namespace

TDBFDateFormatParser::TDBFDateFormatParser() : TDateFormatParser(TFormatSettings::FromLocale()) {}

TDBFDateFormatParser::TDBFDateFormatParser(const TFormatSettings& fs) : TDateFormatParser(fs) {}

void TDBFDateFormatParser::InitSupportedMasks() {
    auto& list = SupportedMasksList();
    for (const char* mask : kMasks) list.emplace_back(mask);
}

void TDBFDateFormatParser::ConvertSupportedMask() {
    const std::string& mask = CurrentMask();
    const std::string v = CurrentValue();
    const size_t n = Utf8Length(v);
    std::string r;
    if (mask == "yyyy.mm.dd" || mask == "dd.mm.yyyy") {
        r = ReplaceAll(v, ".", "-");
    } else if (mask == "yyyymmdd") {
        if (n != 8) return;
        r = Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-" + Chars(v, 7, 8);
    } else if (mask == "yyyymm") {
        r = Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-01";
    } else if (mask == "yymmdd") {
        if (n != 6) return;
        r = Chars(v, 1, 2) + "-" + Chars(v, 3, 4) + "-" + Chars(v, 5, 6);
    } else if (mask == "dd/mm/yy" || mask == "dd.mm.yy" || mask == "dd-mm-yy") {
        if (n != 8) return;
        r = ShortYearLast(v);
    } else if (mask == "yy.mm.dd") {
        if (n != 8) return;
        r = ReplaceAll(v, ".", "-");
    } else if (mask == "yy/mm/dd") {
        if (n != 8) return;
        r = ReplaceAll(v, "/", "-");
    } else if (mask == "dd mon yy") {
        if (n < 9) return;
        const std::string rest = After(v, " ");
        r = v.substr(v.size() - 2) + " " + Trim(Before(rest, " ")) + " " + Trim(Before(v, " "));
    } else if (mask == "mon dd, yy") {
        if (n < 9) return;
        const std::string rest = After(v, " ");
        r = Trim(After(v, ",")) + " " + Trim(Before(v, " ")) + " " + Trim(Before(rest, ","));
    } else if (mask == "yyyy-mm-ddThh24:mi:ss.fff") {
        r = ReplaceAll(v, "T", " ");
    } else if (mask == "mm.dd.yyyy hh24.mi.ss") {
        r = ReplaceAll(Before(v, " "), ".", "/") + " " + ReplaceAll(After(v, " "), ".", ":");
    } else if (mask == "dd.mm.yyyy hh24:mi:ss") {
        r = DayMonthYearDots(Before(v, " ")) + " " + After(v, " ");
    } else if (mask == "yyyymmdd hh24:mi:ss") {
        const std::string d = Before(v, " ");
        r = Chars(d, 1, 4) + "-" + Chars(d, 5, 6) + "-" + Chars(d, 7, 8) + " " + After(v, " ");
    } else if (mask == "yyyy_mm_dd_hh24:mi:ss") {
        r = ReplaceFirst(ReplaceFirst(ReplaceFirst(v, '_', '-'), '_', '-'), '_', ' ');
    } else if (mask == "yyyy-mm-dd-hh24.mi.ss.ffffff") {
        if (n < 19) return;
        r = Chars(v, 1, 10) + " " + Chars(v, 12, v.size());
    } else if (mask == "yyyy-mm-dd hh24.mi.ss.ff") {
        if (n < 22) return;
        r = Chars(v, 1, 19);
    } else if (mask == "yyyy.mm.dd hh24:mi:ss.fff") {
        if (n < 22) return;
        r = ReplaceAll(Chars(v, 1, 19), ".", "-");
    } else if (mask == "yyyymmddhh24miss") {
        r = Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-" + Chars(v, 7, 8) + " " + Chars(v, 9, 10) + ":" +
            Chars(v, 11, 12) + ":" + Chars(v, 13, 14);
    } else if (mask == "dd.mm.yyyy.") {
        r = DayMonthYearDots(v);
    } else if (mask == "dd.mm.yyyy. hh24:mi:ss") {
        r = DayMonthYearDots(Before(v, " ")) + " " + After(v, " ");
    } else if (mask == "yyyy:mm:dd") {
        r = ReplaceAll(v, ":", "-");
    } else if (mask == "yyyy:mm:dd hh24:mi:ss" || mask == "yyyy:mm:dd hh24:mi:ssTZR") {
        r = ReplaceAll(Before(v, " "), ":", "-") + " " + After(v, " ");
    } else if (mask == "dy mon dd hh24:mi:ss TZR yyyy") {
        if (v.size() < 11) return;
        const std::string year = v.substr(v.size() - 4);
        std::string rest = v.substr(0, v.size() - 5);
        rest = rest.substr(0, rest.size() - 6);
        if (rest.size() < 8) return;
        const std::string time = rest.substr(rest.size() - 8);
        const size_t p = rest.find(time);
        rest.replace(p, time.size(), " ");
        r = rest + year + " " + time;
    } else {
        return;
    }
    SetCurrentValue(r);
}

void TDBFDateFormatParser::CleanValue() {
    TranslateMonthNames();
    TranslateAmPm();
    UnwrapISODate();
    StripTimeZone();
    StripTrailingZ();
    StripFraction();
    ReplaceTSeparator();
    StripDayName();
}

std::string TDBFDateFormatParser::TranslateMask(const std::string& mask) const {
    return ReplaceAll(ReplaceAll(mask, "hh24", "hh"), "f", "n");
}

std::string TDBFDateFormatParser::ConvertForField(std::string_view value, std::string_view maskOption,
                                                  TFieldType type) {
    if (Trim(value).empty()) return {};
    const std::string option = Trim(maskOption);
    const std::string lower = LowerCase(option);
    TDateTime dt;
    if (lower.empty() || lower == "auto detect" || lower == kDetectPerRecord) {
        dt = ParseDateTime(value, DetectMask(value));
    } else if (Contains(lower, "excel")) {
        // Serial numbers: the base turns them into canonical text first.
        const std::string text = ConvertValue(value, option);
        dt = ParseDateTime(text, DetectMask(text));
    } else {
        std::string mask = option;
        for (const auto& [display, m] : DisplayMasks())
            if (display == option) mask = m;
        dt = ParseDateTime(value, mask);
    }
    static const TFormatSettings kUsEnglish = TFormatSettings::UsEnglish();
    if (type == ftDate) return FormatDateTime("yyyy-mm-dd", dt, kUsEnglish);
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, kUsEnglish);
}
