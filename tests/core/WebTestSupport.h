// WebTestSupport.h — what the tests of the web requests share: a small HTTP server of the
// test's own on 127.0.0.1 (optionally speaking TLS), a reader of multipart form bodies and a
// JPEG decoder (libjpeg) that checks what the program wrote.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TTestRequest {
    std::string Method, Target, Headers, Body;
    // The value of a header (name without regard to case); empty when absent.
    std::string Header(const std::string& name) const;
};

// The certificate and key files of a TLS server (PEM).
struct TTlsFiles {
    std::string Certificate, Key;
};

// Serves on 127.0.0.1 at a port the system chose: the socket is bound to port 0 and kept, so
// no other process can take the port between the choice and its use. Each connection carries
// one request, answered with what the handler returns (the whole response) and then closed.
// An empty answer holds the connection open without a word until the server stops.
class TTestHttpServer {
public:
    using THandler = std::function<std::string(const TTestRequest&)>;
    explicit TTestHttpServer(THandler handler, const TTlsFiles* tls = nullptr);
    // Stops listening, releases held connections and waits for every connection's thread.
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/" ("https://" with TLS).
    std::string Url() const;
    std::vector<TTestRequest> Requests() const;
    // From now on a request's connection is reset as soon as its head has arrived, while the
    // client is still sending its body.
    void SetHangUpAfterHead(bool value) { hangUpAfterHead_ = value; }

    // A whole response with its status line, Content-Type and Content-Length.
    static std::string Response(int status, const std::string& body, const std::string& type = "text/plain");

private:
    void Accept();
    void Serve(int fd);

    THandler handler_;
    void* tls_ = nullptr;  // SSL_CTX
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> hangUpAfterHead_{false};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<TTestRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// One part of a multipart/form-data body.
struct TFormBodyPart {
    std::string Name, FileName, ContentType, Headers, Data;
};
// The parts of a request whose Content-Type is multipart/form-data; empty when it is not one.
std::vector<TFormBodyPart> ParseFormBody(const TTestRequest& request);

struct TDecodedJpeg {
    bool Ok = false;
    int Width = 0, Height = 0, Components = 0;
    // RGB samples row by row (three per pixel).
    std::vector<unsigned char> Pixels;
    std::string Error;
};
// Decodes a whole JPEG file's bytes with libjpeg.
TDecodedJpeg DecodeJpeg(const std::string& bytes);
