// UFileDownloader.h — fetches a URL (HTTP or HTTPS) into a file and reports to a progress
// monitor. HTTPS checks the certificate chain and the host name and needs TLS 1.2 or newer;
// redirects are followed. The body goes to a temporary file beside the target, which replaces
// the target only when the whole body has arrived: a failed or stopped download leaves an
// existing file as it was.
#pragma once
#include <cstdint>
#include <string>

#include "UObject.h"
#include "UProgressMonitor.h"

class TFileDownloader : public TObject {
public:
    TFileDownloader();
    ~TFileDownloader() override;
    TFileDownloader(const TFileDownloader&) = delete;
    TFileDownloader& operator=(const TFileDownloader&) = delete;

    // The receiver of progress (not owned); a silent one when none is set.
    void SetProgressMonitor(TProgressMonitor* monitor) { monitor_ = monitor ? monitor : &mock_; }
    // Certificates of the authorities to trust instead of the system's (a PEM file).
    void SetCaFile(const std::string& fileName) { caFile_ = fileName; }
    // Throws Exception with the transfer's message ("Download stopped" after Stop); the
    // monitor's message is then "Download Failed." or "Download Stopped.".
    void Download(const std::string& url, const std::string& fileName);
    // Ends the transfer at its next progress report (called from the window's messages).
    void Stop() { stopped_ = true; }
    bool IsStopped() const { return stopped_; }

    // The response is not chunked and announced a length above 0.
    bool HasContentLength() const;
    int64_t ContentLength() const { return contentLength_; }

    // The transfer's events: the body begins, bytes so far, the transfer has ended.
    void HandleWorkBegin();
    void HandleWork(int64_t bytes);
    void HandleWorkEnd();

    // Used by the transfer's callbacks.
    void NoteHeaderLine(const std::string& line);
    bool BodyStarted() const { return bodyStarted_; }

    static const char* UserAgent();

private:
    TMockProgressMonitor mock_;
    TProgressMonitor* monitor_ = &mock_;
    void* curl_ = nullptr;
    std::string caFile_;
    int64_t contentLength_ = -1;
    int pseudoProgress_ = 0;
    bool stopped_ = false;
    bool chunked_ = false;
    bool bodyStarted_ = false;
};
