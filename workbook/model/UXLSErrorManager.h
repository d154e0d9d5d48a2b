// UXLSErrorManager.h — the workbook library's numbered messages and how they are reported.
// An error ("E" + code) raises EXLSError unless a handler or the message list takes it; a
// warning ("W" + code) is only counted and passed on, never raised.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UException.h"

// A failure reported through the error manager, or raised by the library's own checks.
class EXLSError : public Exception {
public:
    using Exception::Exception;
};

enum TXLSErrorLevel : uint8_t { xelMessage, xelHint, xelWarning, xelError, xelFatal, xelDebug };

// Set of TXLSErrorLevel, one bit per level (bit = 1 << level).
using TXLSErrorLevels = uint8_t;
constexpr TXLSErrorLevels XLSLevelBit(TXLSErrorLevel level) { return TXLSErrorLevels(1u << level); }

class TXLSErrorManager;
using TXLSErrorEvent =
    std::function<void(TXLSErrorManager& sender, TXLSErrorLevel level, const std::string& text)>;

// Message codes the library reports itself (besides the table's).
constexpr int XLSERR_XML_READ = 2001;
constexpr int XLSERR_INVALID_CELL_REF = 3004;
// Our own: a number-format id from a file outside 0..65535 was ignored.
constexpr int XLSWARN_NUMFMT_ID = 3010;
// Our own: a part the reader left unread could not be kept.
constexpr int XLSWARN_KEPT_PART = 3011;
// Our own: a defined name whose definition does not compile (kept as text).
constexpr int XLSWARN_NAME_NOT_COMPILED = 3012;
// Our own: a part beside the cells (a table, comment boxes, an external link, properties...)
// that is damaged or missing, left out; the text says which and why.
constexpr int XLSWARN_SHEET_PART = 3013;

class TXLSErrorManager {
public:
    TXLSErrorManager() = default;
    TXLSErrorManager(const TXLSErrorManager&) = delete;
    TXLSErrorManager& operator=(const TXLSErrorManager&) = delete;

    // Records `code` as LastError; unless errors are off counts it, keeps it in the list with
    // SaveToList, hands it to OnError when not filtered, and otherwise (without SaveToList)
    // throws EXLSError("E<code>: <text>").
    void Error(const std::string& text, int code);
    // Counts and passes on "W<code>: <text>"; code 2001 is dropped while XML warnings are hidden.
    void Warning(const std::string& text, int code);
    // "<code>: " and the table text with `text` filled in (empty table text for unknown codes).
    static std::string MessageText(const std::string& text, int code);
    // The bare table text of a code, "" when the code is unknown.
    static const char* TableText(int code);

    TXLSErrorEvent OnError;
    TXLSErrorLevels Filter() const { return filter_; }
    void SetFilter(TXLSErrorLevels f) { filter_ = f; }
    bool SaveToList() const { return saveToList_; }
    void SetSaveToList(bool v) { saveToList_ = v; }
    bool ErrorsOff() const { return errorsOff_; }
    void SetErrorsOff(bool v) { errorsOff_ = v; }
    bool HideXMLWarnings() const { return hideXmlWarnings_; }
    void SetHideXMLWarnings(bool v) { hideXmlWarnings_ = v; }

    // Saved messages with their codes, in the order reported.
    const std::vector<std::pair<std::string, int>>& Messages() const { return messages_; }
    void ClearMessages() { messages_.clear(); }

    int LastError() const { return lastError_; }
    int HintCount() const { return hints_ + warnings_ + errors_ + fatals_; }
    int WarningCount() const { return warnings_ + errors_ + fatals_; }
    int ErrorCount() const { return errors_ + fatals_; }
    int FatalCount() const { return fatals_; }

private:
    TXLSErrorLevels filter_ = XLSLevelBit(xelDebug);
    bool saveToList_ = false;
    bool errorsOff_ = false;
    bool hideXmlWarnings_ = true;
    std::vector<std::pair<std::string, int>> messages_;
    int lastError_ = 0;
    int hints_ = 0, warnings_ = 0, errors_ = 0, fatals_ = 0;
};
