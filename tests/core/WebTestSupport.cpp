#include "WebTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A header's value from a block of "Name: value" lines.
std::string HeaderValue(const std::string& headers, const std::string& name) {
    const std::string lower = Lower(headers);
    const std::string key = "\n" + Lower(name) + ":";
    const size_t at = ("\n" + lower).find(key);
    if (at == std::string::npos) return std::string();
    size_t begin = at + key.size() - 1;
    size_t end = headers.find("\r\n", begin);
    if (end == std::string::npos) end = headers.size();
    std::string value = headers.substr(begin, end - begin);
    const size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first);
}

// A parameter (name="value") of a header value such as Content-Disposition.
std::string Parameter(const std::string& value, const std::string& name) {
    const std::string key = name + "=";
    size_t at = 0;
    while ((at = value.find(key, at)) != std::string::npos) {
        if (at == 0 || value[at - 1] == ' ' || value[at - 1] == ';') break;
        ++at;
    }
    if (at == std::string::npos) return std::string();
    size_t begin = at + key.size();
    if (begin < value.size() && value[begin] == '"') {
        const size_t end = value.find('"', begin + 1);
        return value.substr(begin + 1, end - begin - 1);
    }
    const size_t end = value.find(';', begin);
    return value.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A connection, plain or TLS.
class TConnection {
public:
    TConnection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~TConnection() {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    long Read(char* buffer, size_t size) {
        return ssl_ ? SSL_read(ssl_, buffer, int(size)) : long(::recv(fd_, buffer, size, 0));
    }
    void Write(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const long n = ssl_ ? SSL_write(ssl_, bytes.data() + sent, int(bytes.size() - sent))
                                : long(::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

private:
    int fd_;
    SSL* ssl_;
};

// Reads one request: its head, then (unless `headOnly`) as many body bytes as Content-Length
// says.
bool ReadRequest(TConnection& connection, TTestRequest& request, bool headOnly) {
    std::string data;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = connection.Read(buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, size_t(n));
    }
    const std::string head = data.substr(0, headEnd + 2);
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t space1 = line.find(' ');
    const size_t space2 = line.find(' ', space1 + 1);
    request.Method = line.substr(0, space1);
    request.Target = line.substr(space1 + 1, space2 - space1 - 1);
    request.Headers = head.substr(lineEnd + 2);
    if (headOnly) return true;
    if (Lower(request.Header("Expect")) == "100-continue") connection.Write("HTTP/1.1 100 Continue\r\n\r\n");
    const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    request.Body = data.substr(headEnd + 4);
    while (request.Body.size() < length) {
        const long n = connection.Read(buffer, sizeof buffer);
        if (n <= 0) return false;
        request.Body.append(buffer, size_t(n));
    }
    return true;
}

struct TJpegDecodeError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void DecodeJumpBack(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegDecodeError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

// The libjpeg part, without objects that need destructors between setjmp and longjmp.
int Decompress(const std::string& bytes, TJpegDecodeError& error, TDecodedJpeg& out, unsigned char* rows,
               size_t rowsSize) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = DecodeJumpBack;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.Width = int(info.output_width);
    out.Height = int(info.output_height);
    out.Components = info.output_components;
    const size_t stride = size_t(info.output_width) * 3;
    if (rows != nullptr && stride * info.output_height <= rowsSize) {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rows + size_t(info.output_scanline) * stride;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    } else {
        jpeg_abort_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return 0;
}

// A client that hangs up while the server writes must not end the test process: the
// server's threads hold SIGPIPE back (their write then fails with EPIPE).
void BlockSigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace

std::string TTestRequest::Header(const std::string& name) const { return HeaderValue(Headers, name); }

TTestHttpServer::TTestHttpServer(THandler handler, const TTlsFiles* tls) : handler_(std::move(handler)) {
    if (tls) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context && SSL_CTX_use_certificate_chain_file(context, tls->Certificate.c_str()) == 1 &&
            SSL_CTX_use_PrivateKey_file(context, tls->Key.c_str(), SSL_FILETYPE_PEM) == 1)
            tls_ = context;
        else if (context)
            SSL_CTX_free(context);
        if (!tls_) return;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

TTestHttpServer::~TTestHttpServer() {
    stopping_ = true;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_.notify_all();
    }
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : connections_) t.join();
    if (listener_ >= 0) ::close(listener_);
    if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string TTestHttpServer::Url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

std::vector<TTestRequest> TTestHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string TTestHttpServer::Response(int status, const std::string& body, const std::string& type) {
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 500 ? "Server Error" : "Status";
    char head[256];
    std::snprintf(head, sizeof head,
                  "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n", status,
                  reason, type.c_str(), body.size());
    return head + body;
}

void TTestHttpServer::Accept() {
    BlockSigpipe();
    while (!stopping_) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A client that goes quiet must not hold the test.
        timeval wait{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void TTestHttpServer::Serve(int fd) {
    BlockSigpipe();
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    if (hangUpAfterHead_) {
        // Closing with data unread resets the connection.
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    TConnection connection(fd, ssl);
    TTestRequest request;
    if (!ReadRequest(connection, request, hangUpAfterHead_)) return;
    if (hangUpAfterHead_) {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    const std::string answer = handler_(request);
    if (answer.empty()) {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this] { return stopping_.load(); });
        return;
    }
    connection.Write(answer);
}

std::vector<TFormBodyPart> ParseFormBody(const TTestRequest& request) {
    std::vector<TFormBodyPart> parts;
    const std::string type = request.Header("Content-Type");
    if (type.rfind("multipart/form-data", 0) != 0) return parts;
    const std::string delimiter = "--" + Parameter(type, "boundary");
    const std::string& body = request.Body;
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0) break;  // the closing delimiter
        at += 2;                                      // CR LF after the delimiter
        const size_t headEnd = body.find("\r\n\r\n", at);
        const size_t next = body.find("\r\n" + delimiter, at);
        if (headEnd == std::string::npos || next == std::string::npos) break;
        TFormBodyPart part;
        part.Headers = body.substr(at, headEnd + 2 - at);
        const std::string disposition = HeaderValue(part.Headers, "Content-Disposition");
        part.Name = Parameter(disposition, "name");
        part.FileName = Parameter(disposition, "filename");
        part.ContentType = HeaderValue(part.Headers, "Content-Type");
        part.Data = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        at = next + 2;
    }
    return parts;
}

TDecodedJpeg DecodeJpeg(const std::string& bytes) {
    TDecodedJpeg out;
    TJpegDecodeError error{};
    // First the size, then the samples.
    if (Decompress(bytes, error, out, nullptr, 0) != 0) {
        out.Error = error.message;
        return out;
    }
    out.Pixels.resize(size_t(out.Width) * size_t(out.Height) * 3);
    if (Decompress(bytes, error, out, out.Pixels.data(), out.Pixels.size()) != 0) {
        out.Error = error.message;
        return out;
    }
    out.Ok = true;
    return out;
}
