#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../platform/TestTempDir.h"
#include "UException.h"
#include "UFileDownloader.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "USystemHelpers.h"
#include "UTextFile.h"

extern char** environ;

namespace {

// A server process on 127.0.0.1, stopped (and waited for) when the object goes.
class TServerProcess {
public:
    TServerProcess(const std::vector<std::string>& args, const std::string& folder) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TServerProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool Started() const { return pid_ > 0; }
    // Waits (at most 10 seconds) until the port takes connections.
    bool WaitForPort(int port) const {
        for (int i = 0; i < 200; ++i) {
            if (IsPortListening(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// An HTTP server on the standard library's http.server: files of its folder, and
// /redirect (to /data.txt), /chunked, /ua (the request's user agent) and /slow (1 MiB over
// three seconds).
const char* const kServerScript = R"(import http.server, sys, time
port, root = int(sys.argv[1]), sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def log_message(self, *a):
        pass
    def send_body(self, body, extra=()):
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        try:
            if self.path == '/redirect':
                self.send_response(302)
                self.send_header('Location', '/data.txt')
                self.send_header('Content-Length', '0')
                self.end_headers()
            elif self.path == '/ua':
                self.send_body(self.headers.get('User-Agent', '').encode())
            elif self.path == '/chunked':
                self.send_response(200)
                self.send_header('Transfer-Encoding', 'chunked')
                self.end_headers()
                for part in (b'first,', b'second,', b'third'):
                    self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
                    self.wfile.flush()
                self.wfile.write(b'0\r\n\r\n')
            elif self.path == '/slow':
                self.send_response(200)
                self.send_header('Content-Length', str(16 * 65536))
                self.end_headers()
                for i in range(16):
                    self.wfile.write(b'x' * 65536)
                    self.wfile.flush()
                    time.sleep(0.2)
            else:
                super().do_GET()
        except (BrokenPipeError, ConnectionResetError):
            pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
server.daemon_threads = True
server.serve_forever()
)";

class TRecordingMonitor : public TProgressMonitor {
public:
    std::vector<std::string> Events;
    std::function<void(int)> OnProgress;
    void SetTotal(int total) override { Events.push_back("total " + std::to_string(total)); }
    void Progress(int done) override {
        Events.push_back("progress " + std::to_string(done));
        if (OnProgress) OnProgress(done);
    }
    void Done(int count) override { Events.push_back("done " + std::to_string(count)); }
    void Reset() override { Events.push_back("reset"); }
    void Notify(const std::string& text) override { Events.push_back("notify " + text); }
    void Message(const std::string& text) override { Events.push_back(text); }
    bool Has(const std::string& event) const { return std::find(Events.begin(), Events.end(), event) != Events.end(); }
};

std::string ErrorOf(TFileDownloader& downloader, const std::string& url, const std::string& file) {
    try {
        downloader.Download(url, file);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

class Downloader : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FileExists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
        ForceDirectories(dir.File("www"));
        ForceDirectories(dir.File("out"));
        WriteFileBytes(dir.File("www/data.txt"), "payload of the test\n");
        WriteFileBytes(dir.File("server.py"), kServerScript);
        port = FreePort();
        server = std::make_unique<TServerProcess>(
            std::vector<std::string>{"/usr/bin/python3", dir.File("server.py"), std::to_string(port), dir.File("www")},
            dir.Path());
        if (!server->Started() || !server->WaitForPort(port)) GTEST_SKIP() << "the test server did not start";
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    TTestTempDir dir;
    int port = 0;
    std::unique_ptr<TServerProcess> server;
};

TEST_F(Downloader, FetchesFollowsRedirectsAndReportsProgress) {
    const struct { const char* path; const char* body; const char* lastEvents; } cases[] = {
        {"/data.txt", "payload of the test\n", "done 20|Download Complete."},
        {"/redirect", "payload of the test\n", "done 20|Download Complete."},
        {"/chunked", "first,second,third", "done 100|Download Complete."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetProgressMonitor(&monitor);
        downloader.Download(Url(c.path), dir.File("out/target.txt"));
        EXPECT_EQ(ReadFileBytes(dir.File("out/target.txt")), c.body);
        ASSERT_GE(monitor.Events.size(), 3u);
        EXPECT_EQ(monitor.Events.front(), "reset");
        EXPECT_EQ(monitor.Events[monitor.Events.size() - 2] + "|" + monitor.Events.back(), c.lastEvents);
        EXPECT_TRUE(monitor.Has(std::string(c.path) == "/chunked" ? "total 100" : "total 20"));
    }
    EXPECT_EQ(FindFiles(dir.File("out"), "*").size(), 1u);  // no temporary file is left

    TFileDownloader downloader;
    downloader.Download(Url("/ua"), dir.File("out/ua.txt"));
    const std::string agent = ReadFileBytes(dir.File("out/ua.txt"));
    EXPECT_NE(agent.find("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0"),
              std::string::npos);
}

TEST_F(Downloader, FailureAndStopLeaveTheOldFileUntouched) {
    const std::string target = dir.File("out/target.txt");
    WriteFileBytes(target, "old content");
    {
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetProgressMonitor(&monitor);
        EXPECT_NE(ErrorOf(downloader, Url("/missing.txt"), target).find("404"), std::string::npos);
        EXPECT_EQ(monitor.Events.back(), "Download Failed.");
    }
    {
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetProgressMonitor(&monitor);
        monitor.OnProgress = [&](int done) {
            if (done > 0) downloader.Stop();
        };
        EXPECT_EQ(ErrorOf(downloader, Url("/slow"), target), "Download stopped");
        EXPECT_EQ(monitor.Events.back(), "Download Stopped.");
    }
    EXPECT_EQ(ReadFileBytes(target), "old content");
    EXPECT_EQ(FindFiles(dir.File("out"), "*"), (std::vector<std::string>{"target.txt"}));
}

TEST_F(Downloader, FileSourceOptionsDownloadTheirUrlOnTheCommandLine) {
    TTestUserHome home;
    const std::string session = home.Dir().File("s.xlf");
    const std::string target = home.Dir().File("data/book.xls");
    WriteFileBytes(session, "[Load]\r\nSourceFile=" + target + "\r\nSourceUrl=" + Url("/data.txt") + "\r\n");
    struct TOptions : TFileSourceOptions {
        std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    } options;
    options.LoadFromFile(session, "Load");
    EXPECT_EQ(ReadFileBytes(target), "payload of the test\n");

    WriteFileBytes(session, "[Load]\r\nSourceFile=" + target + "\r\nSourceUrl=" + Url("/nothing") + "\r\n");
    try {
        options.LoadFromFile(session, "Load");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind("Download exception: ", 0), 0u) << e.Message();
    }
    EXPECT_EQ(ReadFileBytes(target), "payload of the test\n");
}

TEST(DownloaderTls, ChecksTheCertificateChainAndTheHostName) {
    if (!FileExists("/usr/bin/openssl")) GTEST_SKIP() << "no openssl";
    TTestTempDir dir;
    WriteFileBytes(dir.File("data.txt"), "secret payload\n");
    WriteFileBytes(dir.File("ext.cnf"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                        "extendedKeyUsage=serverAuth\n");
    const std::string make =
        "cd '" + dir.Path() + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj /CN=QuillmoorTestCA >/dev/null 2>&1 && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout srv.key -out srv.csr "
        "-subj /CN=127.0.0.1 >/dev/null 2>&1 && "
        "openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 "
        "-extfile ext.cnf >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "could not make the test certificates";
    const int port = FreePort();
    TServerProcess server({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                           dir.File("srv.pem"), "-key", dir.File("srv.key"), "-WWW", "-quiet"},
                          dir.Path());
    if (!server.Started() || !server.WaitForPort(port)) GTEST_SKIP() << "the TLS test server did not start";
    const std::string base = "https://127.0.0.1:" + std::to_string(port);

    TFileDownloader downloader;
    downloader.SetCaFile(dir.File("ca.pem"));
    downloader.Download(base + "/data.txt", dir.File("ok.txt"));
    EXPECT_EQ(ReadFileBytes(dir.File("ok.txt")), "secret payload\n");

    // The certificate names 127.0.0.1 only.
    const std::string wrongHost =
        ErrorOf(downloader, "https://localhost:" + std::to_string(port) + "/data.txt", dir.File("bad.txt"));
    EXPECT_NE(wrongHost.find("localhost"), std::string::npos) << wrongHost;
    EXPECT_NE(wrongHost.find("subject name"), std::string::npos) << wrongHost;
    EXPECT_FALSE(FileExists(dir.File("bad.txt")));

    // Without the test authority the chain is not trusted.
    TFileDownloader untrusted;
    const std::string untrustedError = ErrorOf(untrusted, base + "/data.txt", dir.File("bad.txt"));
    EXPECT_NE(untrustedError.find("certificate"), std::string::npos) << untrustedError;
    EXPECT_FALSE(FileExists(dir.File("bad.txt")));
}
