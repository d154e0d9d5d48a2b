#include "URegEx.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "UFormat.h"
#include "UUnicode.h"

namespace {

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n < 0 ? Format("PCRE2 error %d", code) : std::string(reinterpret_cast<char*>(buffer), size_t(n));
}

struct TMatchData {
    pcre2_match_data* data;
    explicit TMatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!data) throw std::bad_alloc();
    }
    ~TMatchData() { pcre2_match_data_free(data); }
    TMatchData(const TMatchData&) = delete;
    TMatchData& operator=(const TMatchData&) = delete;
};

}  // namespace

struct TRegEx::TImpl {
    pcre2_code* code = nullptr;
    ~TImpl() { pcre2_code_free(code); }

    // Runs one match; returns the pcre2 result (> 0 on success, PCRE2_ERROR_NOMATCH, or a
    // negative UTF error for a subject that is not valid UTF-8, which callers take as no match).
    int Run(std::string_view subject, size_t start, pcre2_match_data* md, uint32_t flags = 0) const {
        // pcre2_match runs the JIT code when there is some, after checking the subject's UTF-8
        // (the direct JIT entry skips that check, which is unsafe for untrusted text).
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, flags, md,
                           nullptr);
    }
};

const std::string& TRegExMatch::Value() const {
    static const std::string empty;
    return Groups.empty() ? empty : Groups[0].Value;
}

std::string TRegExMatch::Group(size_t i) const {
    return i < Groups.size() && Groups[i].Success ? Groups[i].Value : std::string();
}

TRegEx::TRegEx(std::string_view pattern, unsigned options) : pattern_(pattern), impl_(std::make_unique<TImpl>()) {
    // PCRE2_MATCH_INVALID_UTF is left out: with it, 10.42's JIT fails \S on letters beyond ASCII.
    // A subject that is not valid UTF-8 therefore gives no match at all (see Run).
    uint32_t flags = PCRE2_UTF;
    if (options & roIgnoreCase) flags |= PCRE2_CASELESS;
    if (options & roMultiLine) flags |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), flags, &error,
                                &offset, nullptr);
    if (!impl_->code)
        throw ERegularExpressionError(Format("Invalid regular expression \"%s\": %s at offset %zu", pattern_.c_str(),
                                             ErrorText(error).c_str(), size_t(offset)));
    // The JIT is an optimisation only; a build or platform without it matches by interpretation.
    pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);
}

TRegEx::~TRegEx() = default;
TRegEx::TRegEx(TRegEx&&) noexcept = default;
TRegEx& TRegEx::operator=(TRegEx&&) noexcept = default;

size_t TRegEx::GroupCount() const {
    uint32_t count = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

bool TRegEx::IsMatch(std::string_view subject) const {
    TMatchData md(impl_->code);
    return impl_->Run(subject, 0, md.data) > 0;
}

TRegExMatch TRegEx::Match(std::string_view subject, size_t start) const {
    TRegExMatch result;
    if (start > subject.size()) return result;
    TMatchData md(impl_->code);
    const int rc = impl_->Run(subject, start, md.data);
    if (rc <= 0) return result;
    result.Success = true;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
    const size_t groups = GroupCount() + 1;
    result.Groups.resize(groups);
    for (size_t i = 0; i < groups && i < size_t(rc); ++i) {
        const PCRE2_SIZE b = ov[2 * i], e = ov[2 * i + 1];
        if (b == PCRE2_UNSET || e < b) continue;
        TRegExGroup& g = result.Groups[i];
        g.Success = true;
        g.Index = b;
        g.Length = e - b;
        g.Value.assign(subject.substr(b, e - b));
    }
    return result;
}

std::vector<TRegExMatch> TRegEx::Matches(std::string_view subject) const {
    std::vector<TRegExMatch> all;
    size_t start = 0;
    while (start <= subject.size()) {
        TRegExMatch m = Match(subject, start);
        if (!m.Success) break;
        const TRegExGroup& whole = m.Groups[0];
        size_t next = whole.Index + whole.Length;
        if (whole.Length == 0) {
            // An empty match moves on by one whole code point.
            if (next >= subject.size()) {
                all.push_back(std::move(m));
                break;
            }
            ++next;
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
        }
        all.push_back(std::move(m));
        start = next;
    }
    return all;
}

std::string TRegEx::Replace(std::string_view subject, std::string_view replacement, bool all) const {
    if (!IsValidUtf8(subject)) return std::string(subject);  // no match, as in Match
    TMatchData md(impl_->code);
    uint32_t flags = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    if (all) flags |= PCRE2_SUBSTITUTE_GLOBAL;
    std::string out(subject.size() + replacement.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                        flags, md.data, nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()),
                                        replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc >= 0) {
            out.resize(length);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY)
            throw ERegularExpressionError(Format("Cannot replace with \"%.*s\": %s", int(replacement.size()),
                                                 replacement.data(), ErrorText(rc).c_str()));
        // `length` now holds the size needed, terminating zero included.
        out.assign(length, '\0');
    }
    throw ERegularExpressionError("Cannot replace: result size changed between attempts");
}
