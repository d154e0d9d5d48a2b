#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include "UTextFile.h"

extern char** environ;

namespace {

// A server process on 127.0.0.1, stopped (and waited for) when the object goes. The server
// binds port 0, so the system picks a free port and no other test can take it first, and it
// prints "ACCEPT 127.0.0.1:<port>" on its standard output, which goes to `outputFile`.
class TServerProcess {
public:
    TServerProcess(const std::vector<std::string>& args, const std::string& folder, const std::string& outputFile)
        : outputFile_(outputFile) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    // Waits (at most 10 seconds) for the port the server reports; 0 when it reports none.
    int WaitForPort() const {
        const std::string prefix = "ACCEPT 127.0.0.1:";
        for (int i = 0; i < 200; ++i) {
            const std::string output = FileExists(outputFile_) ? ReadFileBytes(outputFile_) : "";
            const size_t at = output.find(prefix);
            const size_t end = at == std::string::npos ? at : output.find('\n', at);
            if (end != std::string::npos) return std::atoi(output.substr(at + prefix.size(), end).c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

private:
    pid_t pid_ = -1;
    std::string outputFile_;
};

// An HTTP server on the standard library's http.server: files of its folder, and
// /redirect (to /data.txt), /chunked, /ua (the request's user agent) and /slow (1 MiB over
// three seconds).
const char* const kServerScript = R"(import http.server, sys, time
root = sys.argv[1]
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
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
print('ACCEPT 127.0.0.1:%d' % server.server_address[1], flush=True)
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
        server = std::make_unique<TServerProcess>(
            std::vector<std::string>{"/usr/bin/python3", dir.File("server.py"), dir.File("www")}, dir.Path(),
            dir.File("server.out"));
        port = server->Started() ? server->WaitForPort() : 0;
        if (port == 0) GTEST_SKIP() << "the test server did not start";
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
        ASSERT_EQ(ErrorOf(downloader, Url(c.path), dir.File("out/target.txt")), "");
        EXPECT_EQ(ReadFileBytes(dir.File("out/target.txt")), c.body);
        ASSERT_GE(monitor.Events.size(), 3u);
        EXPECT_EQ(monitor.Events.front(), "reset");
        EXPECT_EQ(monitor.Events[monitor.Events.size() - 2] + "|" + monitor.Events.back(), c.lastEvents);
        EXPECT_TRUE(monitor.Has(std::string(c.path) == "/chunked" ? "total 100" : "total 20"));
    }
    EXPECT_EQ(FindFiles(dir.File("out"), "*").size(), 1u);  // no temporary file is left

    TFileDownloader downloader;
    ASSERT_EQ(ErrorOf(downloader, Url("/ua"), dir.File("out/ua.txt")), "");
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
        const std::string error = ErrorOf(downloader, Url("/missing.txt"), target);
        EXPECT_NE(error.find("404"), std::string::npos) << error;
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
    // Without -quiet, s_server reports the port it bound.
    TServerProcess server({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", dir.File("srv.pem"),
                           "-key", dir.File("srv.key"), "-WWW"},
                          dir.Path(), dir.File("server.out"));
    const int port = server.Started() ? server.WaitForPort() : 0;
    if (port == 0) GTEST_SKIP() << "the TLS test server did not start";
    const std::string base = "https://127.0.0.1:" + std::to_string(port);

    TFileDownloader downloader;
    downloader.SetCaFile(dir.File("ca.pem"));
    ASSERT_EQ(ErrorOf(downloader, base + "/data.txt", dir.File("ok.txt")), "");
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
