// UExceptionReport.h — the content of an exception report and its delivery, without the
// window: the message and the text shown for it, the ordered report fields (system facts,
// advice keyword, screenshot, debug log), the upload as a multipart form to the maker's
// "report_exception.php", and, where no report address is set, a folder of plain files in the
// per-user folder instead.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UWebHelpers.h"

class TExceptionReport {
public:
    using TField = std::pair<std::string, std::string>;
    // Finds advice for a text: true with the advice text and its keyword set.
    using TAdviser = std::function<bool(const std::string& text, std::string& advice, std::string& keyword)>;

    // "ReportUrl" in section [Web] of "config.ini": the site where "report_exception.php"
    // lies; empty when unset.
    static std::string ConfiguredAddress();
    // The folder that receives reports without an address: "reports/" in the per-user folder.
    static std::string ReportsFolder();
    // What looks for advice on a message (none unless installed; tests install one).
    static void SetAdviser(TAdviser adviser);

    const std::string& Message() const { return message_; }
    void SetMessage(const std::string& message) { message_ = message; }
    // The text the dialog shows for a message: "Assertion failure", "Memory Error" (an access
    // violation), "Database Error" (a message of the database-access layer), else the message;
    // each test is case-sensitive.
    static std::string DisplayText(const std::string& message);

    // Sets a field; an empty value removes it, so that empty fields are never sent. A new
    // field goes after the others, an existing one keeps its place.
    void SetField(const std::string& name, const std::string& value);
    // The value; empty when absent.
    std::string Field(const std::string& name) const;
    const std::vector<TField>& Fields() const { return fields_; }

    // "app_name", "os_version", "app_version", "access_version", "excel_version", "info" and
    // "msg", in that order.
    void FillReportFields();
    // Asks the adviser about the message, then about `logText`; with advice sets "keyword"
    // and returns the advice text, else returns "".
    std::string FindSolution(const std::string& logText);
    // "screenshot" := `path` when `include`, else removed.
    void AddScreenshotField(bool include, const std::string& path);
    // With `include`: "log" := the debug memory log, which is then emptied; else "log" is
    // removed and the debug log kept.
    void AddLogField(bool include);

    // POSTs the fields as a multipart form to `address` + "report_exception.php" and returns
    // the reply page (UTF-8). A field whose name holds "screenshot" is sent as its file.
    // Throws Exception for a failed request and for a status other than 2xx.
    std::string Upload(const std::string& address, const THttpOptions& options = {}) const;
    // The form parts of Upload, in field order.
    std::vector<TFormPart> FormParts() const;
    // Writes the report into a new folder of `parent` named after the time ("message.txt",
    // "facts.txt", "log.txt" and "screenshot.jpg" when those fields exist) and returns it.
    // Throws EFileError when it cannot be written.
    std::string SaveToFolder(const std::string& parent) const;

    // The content type of a screenshot file by its name: "mime/jpeg", "mime/gif", "mime/png"
    // or "" (the receiving site's names).
    static std::string ScreenshotContentType(const std::string& path);

private:
    std::string message_;
    std::vector<TField> fields_;
};
