// USSHConnection.cpp — the tunnel on libssh. libssh has no local listener of its own, so the
// tunnel accepts on 127.0.0.1 and copies bytes between each accepted socket and a direct-tcpip
// channel. A libssh session must be used by one thread at a time: after Open hands it to the
// copying thread, only that thread touches it until Close has joined it.
#include "USSHConnection.h"

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "UAppSettings.h"
#include "ULog.h"
#include "USystemHelpers.h"

#include "UException.h"

namespace {

const int kPortsTried = 20;
const long kTimeoutSeconds = 15;
const int kPollMilliseconds = 50;

struct TSessionFree {
    void operator()(ssh_session s) const {
        ssh_disconnect(s);
        ssh_free(s);
    }
};
using TSession = std::unique_ptr<ssh_session_struct, TSessionFree>;

struct TKeyFree {
    void operator()(ssh_key k) const { ssh_key_free(k); }
};
using TKey = std::unique_ptr<ssh_key_struct, TKeyFree>;

// One accepted local connection and the channel that carries it.
struct TForward {
    int Socket = -1;
    ssh_channel Channel = nullptr;
    bool LocalEnded = false;  // the local side sent all it will send
};

void EndForward(TForward& f) {
    if (f.Channel) {
        ssh_channel_close(f.Channel);
        ssh_channel_free(f.Channel);
    }
    ::close(f.Socket);
}

bool SendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(ssh_channel channel, const char* data, size_t size) {
    while (size > 0) {
        const int n = ssh_channel_write(channel, data, uint32_t(size));
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::string Fingerprint(ssh_session session, std::string& keyType) {
    ssh_key raw = nullptr;
    if (ssh_get_server_publickey(session, &raw) != SSH_OK) return "(unknown)";
    const TKey key(raw);
    const char* type = ssh_key_type_to_char(ssh_key_type(key.get()));
    keyType = type ? type : "unknown";
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0) return "(unknown)";
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    const std::string result = text ? text : "(unknown)";
    ssh_string_free_char(text);
    return result;
}

// A listening socket on 127.0.0.1:port, or -1 when the port is taken.
int ListenOn(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw Exception("Can not use SSH tunneling: no socket for the local port.");
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(s, 16) == 0) return s;
    ::close(s);
    return -1;
}

}  // namespace

class TSSHConnection::TState {
public:
    TSession Session;
    int Listener = -1;
    std::thread Copier;
    std::atomic<bool> Stop{false};

    void Start(const std::string& host, int remotePort, int localPort) {
        Stop = false;
        Copier = std::thread([this, host, remotePort, localPort] { Run(host, remotePort, localPort); });
    }

    void Shut() {
        Stop = true;
        if (Copier.joinable()) Copier.join();
        if (Listener >= 0) ::close(Listener);
        Listener = -1;
        Session.reset();
    }

private:
    std::vector<TForward> forwards_;
    std::vector<char> buffer_ = std::vector<char>(32 * 1024);

    void Run(const std::string& host, int remotePort, int localPort) {
        while (!Stop) {
            std::vector<pollfd> fds{{Listener, POLLIN, 0}, {ssh_get_fd(Session.get()), POLLIN, 0}};
            for (const TForward& f : forwards_) fds.push_back({f.LocalEnded ? -1 : f.Socket, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), kPollMilliseconds) < 0 && errno != EINTR) break;
            for (size_t i = forwards_.size(); i-- > 0;) {
                const bool localReady = (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
                if (!Pump(forwards_[i], localReady)) {
                    EndForward(forwards_[i]);
                    forwards_.erase(forwards_.begin() + ptrdiff_t(i));
                }
            }
            if (fds[0].revents & POLLIN) Accept(host, remotePort, localPort);
        }
        for (TForward& f : forwards_) EndForward(f);
        forwards_.clear();
    }

    void Accept(const std::string& host, int remotePort, int localPort) {
        TForward f;
        f.Socket = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (f.Socket < 0) return;
        f.Channel = ssh_channel_new(Session.get());
        if (f.Channel == nullptr ||
            ssh_channel_open_forward(f.Channel, host.c_str(), remotePort, "127.0.0.1", localPort) != SSH_OK) {
            TLog::GlobalLogger().Error("SSH tunnel: the server did not open a channel to port " +
                                       std::to_string(remotePort) + ": " + ssh_get_error(Session.get()));
            if (f.Channel) ssh_channel_free(f.Channel);
            f.Channel = nullptr;
            EndForward(f);
            return;
        }
        forwards_.push_back(f);
    }

    // Moves what is waiting in either direction; false when the forward has ended.
    bool Pump(TForward& f, bool localReady) {
        if (localReady) {
            const ssize_t n = ::recv(f.Socket, buffer_.data(), buffer_.size(), 0);
            if (n > 0) {
                if (!WriteAll(f.Channel, buffer_.data(), size_t(n))) return false;
            } else if (n == 0 || errno != EINTR) {
                f.LocalEnded = true;
                ssh_channel_send_eof(f.Channel);
            }
        }
        for (;;) {
            const int n = ssh_channel_read_nonblocking(f.Channel, buffer_.data(), uint32_t(buffer_.size()), 0);
            if (n < 0) return false;
            if (n == 0) break;
            if (!SendAll(f.Socket, buffer_.data(), size_t(n))) return false;
        }
        return !ssh_channel_is_eof(f.Channel) && !ssh_channel_is_closed(f.Channel);
    }
};

TSSHConnection::TSSHConnection() : state_(std::make_unique<TState>()) {}

TSSHConnection::~TSSHConnection() { Close(); }

std::string TSSHConnection::KnownHostsFile() { return GetAppDataSubFolder("Quillmoor") + "known_hosts"; }

bool TSSHConnection::IsActive() const { return state_->Listener >= 0; }

void TSSHConnection::Close() { state_->Shut(); }

namespace {

std::string ServerName(const std::string& host, int port) { return host + ":" + std::to_string(port); }

TSession ConnectSession(const std::string& host, int port, const std::string& user) {
    TSession session(ssh_new());
    if (!session) throw Exception("Can not start an SSH session.");
    const unsigned int portNumber = unsigned(port);
    const long timeout = kTimeoutSeconds;
    const int no = 0;
    const std::string knownHosts = TSSHConnection::KnownHostsFile();
    ssh_options_set(session.get(), SSH_OPTIONS_HOST, host.c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_PORT, &portNumber);
    if (!user.empty()) ssh_options_set(session.get(), SSH_OPTIONS_USER, user.c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_TIMEOUT, &timeout);
    // The program's own store decides alone: neither the user's nor the system's SSH files.
    ssh_options_set(session.get(), SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session.get(), SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.c_str());
    if (ssh_connect(session.get()) != SSH_OK)
        throw Exception("Can not connect to the SSH server " + ServerName(host, port) + ": " +
                        ssh_get_error(session.get()));
    return session;
}

bool AcceptNewKeysUnattended() { return TAppSettings::TextToBool(ReadConfigString("SSH", "AcceptNewHostKeys")); }

void CheckServerKey(ssh_session session, const std::string& server,
                    const std::function<bool(const std::string&)>& confirm) {
    std::string keyType;
    const std::string fingerprint = Fingerprint(session, keyType);
    switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        throw Exception("The SSH server " + server + " sent a host key (" + keyType + " " + fingerprint +
                        ") that differs from the key stored for it in " + TSSHConnection::KnownHostsFile() +
                        ". The connection was refused: another machine may be answering in its place. If the "
                        "server's key was replaced on purpose, remove its line from that file.");
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: {
        const std::string question = "The authenticity of server can not be verified.\nFingerprint for the key "
                                     "received from server: " + fingerprint + ".\nKey type: " + keyType +
                                     ".\nAre you sure you want to continue connecting?";
        const bool accepted = confirm ? confirm(question) : AcceptNewKeysUnattended();
        if (!accepted) {
            throw Exception("The SSH server " + server + " is not known (host key " + keyType + " " + fingerprint +
                            ") and its key was not accepted. To accept and store new server keys in unattended "
                            "runs, set AcceptNewHostKeys=1 in section [SSH] of config.ini.");
        }
        if (ssh_session_update_known_hosts(session) != SSH_OK)
            throw Exception("Can not store the SSH server's key in " + TSSHConnection::KnownHostsFile() + ": " +
                            ssh_get_error(session));
        TLog::GlobalLogger().Info("Stored the host key of SSH server " + server + " (" + fingerprint + ").");
        return;
    }
    default:
        throw Exception("Can not check the key of the SSH server " + server + ": " + ssh_get_error(session));
    }
}

void Authenticate(ssh_session session, const std::string& server, const TSSHConnection& c) {
    if (c.AuthenticationKind == "Password") {
        if (ssh_userauth_password(session, nullptr, c.Password.c_str()) != SSH_AUTH_SUCCESS)
            throw Exception("The SSH server " + server + " refused the password of user " + c.UserName + ": " +
                            ssh_get_error(session));
        return;
    }
    ssh_key raw = nullptr;
    if (ssh_pki_import_privkey_file(c.PrivateKeyFile.c_str(), c.Password.empty() ? nullptr : c.Password.c_str(),
                                    nullptr, nullptr, &raw) != SSH_OK)
        throw Exception("Can not read the SSH private key file " + c.PrivateKeyFile + ".");
    const TKey key(raw);
    if (ssh_userauth_publickey(session, nullptr, key.get()) != SSH_AUTH_SUCCESS)
        throw Exception("The SSH server " + server + " refused the key " + c.PrivateKeyFile + " of user " +
                        c.UserName + ": " + ssh_get_error(session));
}

}  // namespace

void TSSHConnection::Open() {
    Close();  // a failed or earlier opening leaves nothing behind
    if (Host.empty()) throw Exception("No SSH server is set for the tunnel.");
    const std::string server = ServerName(Host, Port);
    TSession session = ConnectSession(Host, Port, UserName);
    CheckServerKey(session.get(), server, OnConfirmHostKey);
    Authenticate(session.get(), server, *this);
    int listener = -1;
    for (int tried = 1; (listener = ListenOn(LocalPort)) < 0; ++tried) {
        if (tried == kPortsTried) throw Exception("Can not use SSH tunneling: bing listen port error.");
        ++LocalPort;
    }
    state_->Session = std::move(session);
    state_->Listener = listener;
    state_->Start(Host, RemotePort, LocalPort);
}
