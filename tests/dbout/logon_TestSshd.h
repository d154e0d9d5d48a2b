// logon_TestSshd.h — a real sshd on 127.0.0.1 for tunnel tests, with its own host key and one
// authorized client key made by the test, and a small echo server to forward to. Under root the
// server runs as "nobody" (a root sshd would need /run/sshd and its privilege-separation user);
// a server that is not root logs on only the user it runs as. PAM decides the account check:
// without it sshd takes the "*" in nobody's shadow entry for a locked account.
#pragma once
#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/TestTempDir.h"

namespace sshtest {

inline sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A socket listening on 127.0.0.1 at `port` (0: any free port); -1 when it cannot.
inline int Listen(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

inline int PortOf(int socket) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

inline int FreePort() {
    const int s = Listen(0);
    const int port = PortOf(s);
    ::close(s);
    return port;
}

// A connected socket to 127.0.0.1:port, or -1 when the connection is refused.
inline int Connect(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Writes an ed25519 key pair: the private key to `file`; gives the public key's line.
inline std::string MakeKey(const std::string& file) {
    ssh_key key = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) return "";
    ssh_pki_export_privkey_file(key, nullptr, nullptr, nullptr, file.c_str());
    char* base64 = nullptr;
    ssh_pki_export_pubkey_base64(key, &base64);
    const std::string line = std::string("ssh-ed25519 ") + base64;
    ssh_string_free_char(base64);
    ssh_key_free(key);
    return line;
}

// Echoes every byte of each connection back, each connection on a thread of its own, until
// stopped.
class TEchoServer {
public:
    TEchoServer() : listener_(Listen(0)), port_(PortOf(listener_)), thread_([this] { Run(); }) {}
    ~TEchoServer() {
        stop_ = true;
        thread_.join();
        for (std::thread& t : echoes_) t.join();
        ::close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_;
    int port_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> echoes_;
    std::thread thread_;

    bool Wait(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_)
            if (::poll(&p, 1, 20) > 0) return true;
        return false;
    }
    void Echo(int c) {
        char buffer[4096];
        ssize_t n = 0;
        while (Wait(c) && (n = ::recv(c, buffer, sizeof buffer, 0)) > 0) ::send(c, buffer, size_t(n), MSG_NOSIGNAL);
        ::close(c);
    }
    void Run() {
        while (Wait(listener_)) {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c >= 0) echoes_.emplace_back([this, c] { Echo(c); });
        }
    }
};

class TTestSshd {
public:
    TTestSshd() {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (uid == 0) uid = gid = 65534;  // "nobody"
        const passwd* user = ::getpwuid(uid);
        if (user == nullptr) {
            why_ = "no user name for uid " + std::to_string(uid);
            return;
        }
        user_ = user->pw_name;
        port_ = FreePort();
        hostKeyLine_ = MakeKey(dir_.File("host_key"));
        clientKeyLine_ = MakeKey(ClientKey());
        std::ofstream(dir_.File("authorized_keys")) << clientKeyLine_ << "\n";
        std::ofstream(dir_.File("sshd_config"))
            << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << dir_.File("host_key")
            << "\nPidFile none\nAuthorizedKeysFile " << dir_.File("authorized_keys")
            << "\nStrictModes no\nUsePAM yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no"
               "\nAllowTcpForwarding yes\n";
        for (const char* name : {"", "/host_key", "/authorized_keys", "/sshd_config"})
            if (::chown((dir_.Path() + name).c_str(), uid, gid) != 0 && ::getuid() == 0) why_ = "cannot chown";
        ::chmod(dir_.Path().c_str(), 0755);
        ::chmod(dir_.File("host_key").c_str(), 0600);
        if (why_.empty()) Start(uid, gid);
    }
    ~TTestSshd() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Empty when the server runs; else why it could not be started (the tests skip).
    const std::string& WhyNotRunning() const { return why_; }
    int Port() const { return port_; }
    const std::string& User() const { return user_; }
    const std::string& HostKeyLine() const { return hostKeyLine_; }
    std::string ClientKey() const { return dir_.File("client_key"); }
    // A key the server does not know.
    std::string StrangerKey() const {
        const std::string file = dir_.File("stranger_key");
        MakeKey(file);
        return file;
    }

private:
    TTestTempDir dir_;
    std::string why_;
    std::string user_;
    std::string hostKeyLine_;
    std::string clientKeyLine_;
    pid_t pid_ = -1;
    int port_ = 0;

    void Start(uid_t uid, gid_t gid) {
        const std::string config = dir_.File("sshd_config");
        const std::string log = dir_.File("sshd.log");
        std::vector<std::string> args;
        if (::getuid() == 0)
            args = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                    "--clear-groups"};
        for (const char* a : {"/usr/sbin/sshd", "-D", "-e", "-f"}) args.push_back(a);
        args.push_back(config);
        if (::access(args[0].c_str(), X_OK) != 0 || ::access("/usr/sbin/sshd", X_OK) != 0) {
            why_ = "sshd (openssh-server) is not installed";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        for (int i = 0; i < 250; ++i) {
            const int s = Connect(port_);
            if (s >= 0) {
                ::close(s);
                return;
            }
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(log);
        why_ = "sshd did not start: " + std::string(std::istreambuf_iterator<char>(in), {});
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) ::kill(pid_, SIGTERM), ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
};

}  // namespace sshtest
