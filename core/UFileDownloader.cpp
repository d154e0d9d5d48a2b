#include "UFileDownloader.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "UException.h"
#include "UFileUtils.h"
#include "UMessagePump.h"
#include "UStrUtils.h"

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TTransfer {
    TFileDownloader* owner;
    std::FILE* out;
    int64_t lastReported = -1;
    // A failure inside a callback, handed back after the transfer (never thrown through C).
    std::string error;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    try {
        if (!t->owner->BodyStarted()) t->owner->HandleWorkBegin();
        return std::fwrite(data, size, count, t->out);
    } catch (const std::exception& e) {
        t->error = e.what();
        return 0;
    }
}

size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    try {
        t->owner->NoteHeaderLine(std::string(data, size * count));
    } catch (const std::exception& e) {
        t->error = e.what();
        return 0;
    }
    return size * count;
}

int ReportProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<TTransfer*>(user);
    try {
        if (t->owner->BodyStarted() && now != t->lastReported) {
            t->lastReported = now;
            t->owner->HandleWork(now);
        }
        ProcessMessages();
    } catch (const std::exception& e) {
        t->error = e.what();
        return 1;
    }
    return t->owner->IsStopped() ? 1 : 0;
}

}  // namespace

const char* TFileDownloader::UserAgent() {
    return "\tMozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0";
}

TFileDownloader::TFileDownloader() {
    InitCurlOnce();
    curl_ = curl_easy_init();
}

TFileDownloader::~TFileDownloader() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

bool TFileDownloader::HasContentLength() const {
    return !chunked_ && contentLength_ > 0;
}

void TFileDownloader::NoteHeaderLine(const std::string& line) {
    // Each response of a redirect chain starts with its status line.
    if (line.rfind("HTTP/", 0) == 0) {
        chunked_ = false;
        bodyStarted_ = false;
        contentLength_ = -1;
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    if (SameText(Trim(line.substr(0, colon)), "Transfer-Encoding") &&
        LowerCase(line.substr(colon + 1)).find("chunked") != std::string::npos)
        chunked_ = true;
}

void TFileDownloader::HandleWorkBegin() {
    bodyStarted_ = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        length = -1;
    contentLength_ = length;
    monitor_->SetTotal(HasContentLength() ? int(std::min<int64_t>(contentLength_, INT32_MAX)) : 100);
    monitor_->SetStartTick(TickCountMs());
}

void TFileDownloader::HandleWork(int64_t bytes) {
    if (HasContentLength()) {
        monitor_->Progress(int(std::min<int64_t>(bytes, INT32_MAX)));
    } else {
        if (pseudoProgress_ > 90) pseudoProgress_ = 80;
        pseudoProgress_ += 5;
        monitor_->Progress(pseudoProgress_);
    }
}

void TFileDownloader::HandleWorkEnd() {
    if (stopped_) {
        monitor_->Progress(0);
        monitor_->Message("Download Stopped.");
    } else {
        monitor_->Done(HasContentLength() ? int(std::min<int64_t>(contentLength_, INT32_MAX)) : 100);
        monitor_->Message("Download Complete.");
    }
}

void TFileDownloader::Download(const std::string& url, const std::string& fileName) {
    stopped_ = false;
    pseudoProgress_ = 0;
    contentLength_ = -1;
    chunked_ = false;
    bodyStarted_ = false;
    monitor_->Reset();
    std::string error;
    std::string temp;
    try {
        CURL* curl = static_cast<CURL*>(curl_);
        if (!curl) throw Exception("Cannot start a transfer");
        const std::string folder = ExtractFilePath(fileName);
        if (!folder.empty()) ForceDirectories(folder);
        temp = fileName + ".download-XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            temp.clear();
            throw EFileError("Cannot create a temporary file beside \"" + fileName + "\"");
        }
        std::FILE* out = ::fdopen(fd, "wb");
        if (!out) {
            ::close(fd);
            throw EFileError("Cannot write beside \"" + fileName + "\"");
        }
        TTransfer transfer{this, out, -1, std::string()};
        char message[CURL_ERROR_SIZE] = {0};
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        if (!caFile_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
        // An error status is a failure, not a body to keep.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // A transfer that stalls for a minute ends instead of hanging.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        const bool closed = std::fclose(out) == 0;
        if (!transfer.error.empty())
            error = transfer.error;
        else if (stopped_)
            error = "Download stopped";
        else if (rc != CURLE_OK)
            error = message[0] ? std::string(message) : std::string(curl_easy_strerror(rc));
        else if (!closed)
            error = "Cannot write \"" + temp + "\"";
        if (error.empty()) {
            if (!bodyStarted_) HandleWorkBegin();  // an empty body
            if (!RenameFile(temp, fileName)) error = "Cannot replace \"" + fileName + "\"";
            else temp.clear();
        }
        if (error.empty() || stopped_) HandleWorkEnd();
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!temp.empty()) DeleteFile(temp);
    if (error.empty()) return;
    if (!stopped_) {
        monitor_->Progress(0);
        monitor_->Message("Download Failed.");
    }
    throw Exception(error);
}
