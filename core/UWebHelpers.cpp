#include "UWebHelpers.h"

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <ctime>
#include <memory>
#include <mutex>

#include "UException.h"
#include "UFileUtils.h"
#include "UFormat.h"
#include "UVersion.h"

namespace {

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
template <class T>
using TCurlPtr = std::unique_ptr<T, TCurlDeleter>;

// What the callbacks share with the request; nothing is thrown through libcurl's frames.
struct TExchange {
    std::string body;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<TExchange*>(user);
    const size_t n = size * count;
    if (x->body.size() + n > kMaxReplyBytes) {
        x->tooLarge = true;
        return 0;
    }
    x->body.append(data, n);
    return n;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* x = static_cast<TExchange*>(user);
    return x->cancel != nullptr && x->cancel->load() ? 1 : 0;
}

// A peer that closes the connection while TLS data is being written raises SIGPIPE, which
// would end the whole program; libcurl leaves the signal alone (requests run without
// signals). SIGPIPE is held back on this thread during the request and a SIGPIPE it caused is
// taken away before the mask is restored.
class TSigpipeGuard {
public:
    TSigpipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~TSigpipeGuard() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    TSigpipeGuard(const TSigpipeGuard&) = delete;
    TSigpipeGuard& operator=(const TSigpipeGuard&) = delete;

private:
    sigset_t pipe_, old_;
    bool wasPending_ = false;
};

std::string UserAgent() { return std::string(kProductName) + "/" + ProgramVersion(); }

// Sets what every request shares, runs it and turns its outcome into a reply or an exception.
THttpReply Perform(CURL* curl, const std::string& url, const THttpOptions& options, curl_slist* headers) {
    TExchange exchange;
    exchange.cancel = options.Cancel;
    char message[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!options.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.CaFile.c_str());
    // The request may run on a worker thread: no signals for the resolver's time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.TimeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.TimeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    CURLcode rc;
    {
        const TSigpipeGuard guard;
        rc = curl_easy_perform(curl);
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (exchange.tooLarge)
        throw Exception(Format("The reply of %s is larger than %zu bytes", url.c_str(), kMaxReplyBytes));
    if (rc == CURLE_ABORTED_BY_CALLBACK) throw Exception("The request was cancelled");
    if (rc != CURLE_OK) throw Exception(message[0] ? std::string(message) : std::string(curl_easy_strerror(rc)));
    THttpReply reply;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
    reply.Body = std::move(exchange.body);
    return reply;
}

TCurlPtr<CURL> NewRequest() {
    InitHttp();
    TCurlPtr<CURL> curl(curl_easy_init());
    if (!curl) throw Exception("Cannot start an HTTP request");
    return curl;
}

// A file part is read by libcurl while it sends; a missing file would only show as a
// half-sent form, so it is refused before anything goes out.
void AddPart(curl_mime* mime, const TFormPart& field) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, field.Name.c_str());
    if (field.IsFile) {
        if (!FileExists(field.Value)) throw EFileError("Cannot read \"" + field.Value + "\"");
        curl_mime_filedata(part, field.Value.c_str());
        if (!field.ContentType.empty()) curl_mime_type(part, field.ContentType.c_str());
        return;
    }
    curl_mime_data(part, field.Value.data(), field.Value.size());
    curl_mime_type(part, "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "8bit");
}

}  // namespace

void InitHttp() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

THttpReply HttpGet(const std::string& url, const THttpOptions& options) {
    TCurlPtr<CURL> curl = NewRequest();
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    return Perform(curl.get(), url, options, nullptr);
}

THttpReply HttpPostForm(const std::string& url, const std::vector<TFormPart>& parts, const THttpOptions& options) {
    TCurlPtr<CURL> curl = NewRequest();
    TCurlPtr<curl_mime> mime(curl_mime_init(curl.get()));
    for (const TFormPart& part : parts) AddPart(mime.get(), part);
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
    // The form goes at once, without waiting for a "100 Continue" that some servers never send.
    TCurlPtr<curl_slist> headers(curl_slist_append(nullptr, "Expect:"));
    return Perform(curl.get(), url, options, headers.get());
}

std::string DownloadText(const std::string& url, const THttpOptions& options) {
    THttpReply reply = HttpGet(url, options);
    return reply.Status == 200 ? std::move(reply.Body) : std::string();
}

std::string LastUrlSegment(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string JoinUrl(const std::string& base, const std::string& path) {
    if (base.empty()) return path;
    const bool baseSlash = base.back() == '/';
    const bool pathSlash = !path.empty() && path.front() == '/';
    if (baseSlash && pathSlash) return base + path.substr(1);
    if (baseSlash || pathSlash) return base + path;
    return base + "/" + path;
}

std::string UrlEncode(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
