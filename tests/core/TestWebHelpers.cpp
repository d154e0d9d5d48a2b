#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../platform/TestTempDir.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UTextFile.h"
#include "UWebHelpers.h"
#include "WebTestSupport.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

std::string ErrorOf(const std::function<void()>& request) {
    try {
        request();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

}  // namespace

TEST(WebHelpers, UrlTexts) {
    const struct { const char* url; const char* last; } segments[] = {
        {"https://example.org/files/orders.xlsx", "orders.xlsx"},
        {"https://example.org/files/", ""},  // nothing after the last "/"
        {"orders.xlsx", "orders.xlsx"},       // no "/" at all
        {"", ""},
    };
    for (const auto& s : segments) {
        SCOPED_TRACE(s.url);
        EXPECT_EQ(LastUrlSegment(s.url), s.last);
    }
    EXPECT_EQ(JoinUrl("https://example.org/q", "versioncheck.php"), "https://example.org/q/versioncheck.php");
    EXPECT_EQ(JoinUrl("https://example.org/q/", "versioncheck.php"), "https://example.org/q/versioncheck.php");
    EXPECT_EQ(JoinUrl("https://example.org/q/", "/versioncheck.php"), "https://example.org/q/versioncheck.php");
    EXPECT_EQ(UrlEncode("0.1.0.0 a&b=é"), "0.1.0.0%20a%26b%3D%C3%A9");
}

TEST(WebHelpers, GetKeepsTheStatusAndTheBody) {
    TTestHttpServer server([](const TTestRequest& r) {
        if (r.Target == "/found") return TTestHttpServer::Response(200, "1.4\n");
        if (r.Target == "/moved")
            return std::string("HTTP/1.1 302 Found\r\nLocation: /found\r\nContent-Length: 0\r\n\r\n");
        return TTestHttpServer::Response(404, "<h1>missing</h1>", "text/html");
    });
    ASSERT_GT(server.Port(), 0);
    RecordProperty("port", server.Port());
    EXPECT_EQ(DownloadText(server.Url() + "found"), "1.4\n");
    EXPECT_EQ(DownloadText(server.Url() + "moved"), "1.4\n");
    EXPECT_EQ(DownloadText(server.Url() + "missing"), "");  // only a 200 answer has a text
    const THttpReply missing = HttpGet(server.Url() + "missing");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(missing.Body, "<h1>missing</h1>");
    const std::vector<TTestRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Header("User-Agent").rfind("Quillmoor/", 0), 0u);
    // Only http and https are spoken.
    EXPECT_NE(ErrorOf([] { HttpGet("file:///etc/passwd"); }), "(no error)");
}

TEST(WebHelpers, AnUnansweredRequestEndsAtItsTimeOutOrWhenCancelled) {
    TTestHttpServer silent([](const TTestRequest&) { return std::string(); });
    ASSERT_GT(silent.Port(), 0);
    RecordProperty("port", silent.Port());
    THttpOptions options;
    options.TimeoutMs = 600;
    auto start = TClock::now();
    const std::string timedOut = ErrorOf([&] { HttpGet(silent.Url() + "versioncheck.php", options); });
    const double waited = SecondsSince(start);
    EXPECT_NE(timedOut.find("imed out"), std::string::npos) << timedOut;
    EXPECT_GE(waited, 0.5);
    EXPECT_LT(waited, 5.0);

    std::atomic<bool> cancel{false};
    options.TimeoutMs = 60000;
    options.Cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    start = TClock::now();
    EXPECT_EQ(ErrorOf([&] { HttpGet(silent.Url() + "versioncheck.php", options); }), "The request was cancelled");
    canceller.join();
    EXPECT_LT(SecondsSince(start), 3.0);  // far below the minute of the time-out
}

TEST(WebHelpers, AReplyAboveTheLimitIsRefused) {
    TTestHttpServer server(
        [](const TTestRequest&) { return TTestHttpServer::Response(200, std::string(kMaxReplyBytes + 1, 'x')); });
    ASSERT_GT(server.Port(), 0);
    const std::string error = ErrorOf([&] { HttpGet(server.Url() + "big"); });
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

TEST(WebHelpers, AFormPostCarriesTextAndFileParts) {
    TTestTempDir dir;
    WriteFileBytes(dir.File("shot.jpg"), std::string("\xFF\xD8\x00\x01 binary\r\n--", 14));
    TTestHttpServer server(
        [](const TTestRequest&) { return TTestHttpServer::Response(200, "<html>thanks</html>", "text/html"); });
    ASSERT_GT(server.Port(), 0);
    TFormPart text;
    text.Name = "msg";
    text.Value = "Grüße\r\nline two";
    TFormPart file;
    file.Name = "screenshot";
    file.Value = dir.File("shot.jpg");
    file.IsFile = true;
    file.ContentType = "mime/jpeg";
    const THttpReply reply = HttpPostForm(server.Url() + "report_exception.php", {text, file});
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, "<html>thanks</html>");
    const std::vector<TTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Target, "/report_exception.php");
    const std::vector<TFormBodyPart> parts = ParseFormBody(requests[0]);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Name, "msg");
    EXPECT_EQ(parts[0].Data, "Grüße\r\nline two");  // 8bit: the bytes as they are
    EXPECT_EQ(parts[0].ContentType, "text/plain; charset=UTF-8");
    EXPECT_NE(parts[0].Headers.find("Content-Transfer-Encoding: 8bit"), std::string::npos) << parts[0].Headers;
    EXPECT_EQ(parts[1].Name, "screenshot");
    EXPECT_EQ(parts[1].FileName, "shot.jpg");
    EXPECT_EQ(parts[1].ContentType, "mime/jpeg");
    EXPECT_EQ(parts[1].Data, ReadFileBytes(dir.File("shot.jpg")));

    // A file that is gone stops the form before anything is sent.
    file.Value = dir.File("gone.jpg");
    EXPECT_NE(ErrorOf([&] { HttpPostForm(server.Url() + "report_exception.php", {text, file}); }).find("gone.jpg"),
              std::string::npos);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(WebHelpersTls, ChecksTheCertificateChainAndTheHostName) {
    if (!FileExists("/usr/bin/openssl")) GTEST_SKIP() << "no openssl";
    TTestTempDir dir;
    WriteFileBytes(dir.File("ip.cnf"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    const std::string make =
        "cd '" + dir.Path() + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj /CN=ReportTestAuthority >/dev/null 2>&1 && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout site.key -out site.csr "
        "-subj /CN=127.0.0.1 >/dev/null 2>&1 && "
        "openssl x509 -req -in site.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out site.pem -days 2 "
        "-extfile ip.cnf >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "could not make the test certificates";
    const TTlsFiles files{dir.File("site.pem"), dir.File("site.key")};
    TTestHttpServer server([](const TTestRequest&) { return TTestHttpServer::Response(200, "2.0"); }, &files);
    ASSERT_GT(server.Port(), 0) << "the TLS test server did not start";
    RecordProperty("port", server.Port());
    THttpOptions trusted;
    trusted.CaFile = dir.File("ca.pem");
    EXPECT_EQ(DownloadText(server.Url() + "versioncheck.php", trusted), "2.0");

    // The certificate names 127.0.0.1 only.
    const std::string wrongHost =
        ErrorOf([&] { HttpGet("https://localhost:" + std::to_string(server.Port()) + "/versioncheck.php", trusted); });
    EXPECT_NE(wrongHost.find("localhost"), std::string::npos) << wrongHost;
    // Without the test authority the chain is not trusted.
    const std::string untrusted = ErrorOf([&] { HttpGet(server.Url() + "versioncheck.php"); });
    EXPECT_NE(untrusted.find("certificate"), std::string::npos) << untrusted;

    // A site that hangs up in the middle of a report: the request fails and the process lives
    // on (a write to a closed connection may raise SIGPIPE, which would end it).
    WriteFileBytes(dir.File("big.jpg"), std::string(3 * 1024 * 1024, 'x'));
    TFormPart big;
    big.Name = "screenshot";
    big.Value = dir.File("big.jpg");
    big.IsFile = true;
    server.SetHangUpAfterHead(true);
    EXPECT_NE(ErrorOf([&] { HttpPostForm(server.Url() + "report_exception.php", {big}, trusted); }), "(no error)");
}
