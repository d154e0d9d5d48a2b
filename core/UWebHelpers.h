// UWebHelpers.h — the small HTTP requests of the update check and the exception report, over
// libcurl: a GET whose body is kept in memory and a POST of a multipart form. HTTPS checks the
// certificate chain and the host name and needs TLS 1.2 or newer; only http and https are
// spoken. Every request ends after its time-out, can be cancelled from another thread, and
// keeps at most kMaxReplyBytes of a reply.
#pragma once
#include <atomic>
#include <string>
#include <vector>

struct THttpOptions {
    // The whole request, the connection included, ends after this many milliseconds.
    long TimeoutMs = 10000;
    // Certificates of the authorities to trust instead of the system's (a PEM file).
    std::string CaFile;
    // Set (from any thread) to end the request; it then throws "The request was cancelled".
    const std::atomic<bool>* Cancel = nullptr;
};

struct THttpReply {
    long Status = 0;
    std::string Body;
};

// One part of a multipart form: a text (UTF-8, sent as 8bit), or with IsFile the file named
// by Value, sent under its own file name with ContentType (none when empty).
struct TFormPart {
    std::string Name, Value;
    bool IsFile = false;
    std::string ContentType;
};

// Replies are small pages; a larger one is refused rather than held in memory.
inline constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;

// Prepares libcurl once for the process. Call it on the main thread before a worker thread
// makes its first request (the requests below call it too).
void InitHttp();

// A GET (redirects followed). Any status is a reply; failures of the network or the protocol,
// a time-out and a reply above kMaxReplyBytes throw Exception with a readable message.
THttpReply HttpGet(const std::string& url, const THttpOptions& options = {});
// A POST of the parts as multipart/form-data, in their order (redirects not followed, since
// they would drop the form). Throws as HttpGet; a file part that cannot be read throws too.
THttpReply HttpPostForm(const std::string& url, const std::vector<TFormPart>& parts,
                        const THttpOptions& options = {});
// The body of a GET when the status is 200, otherwise empty; failures throw as HttpGet.
std::string DownloadText(const std::string& url, const THttpOptions& options = {});

// The text after the last "/" of `url`; all of `url` when it holds no "/".
std::string LastUrlSegment(const std::string& url);
// `base` and `path` with exactly one "/" between them; `path` alone when `base` is empty.
std::string JoinUrl(const std::string& base, const std::string& path);
// Percent-encoding of a query value (everything but letters, digits and "-._~").
std::string UrlEncode(const std::string& text);
