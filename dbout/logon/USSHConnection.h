// USSHConnection.h — the SSH tunnel of a database logon: logs on to an SSH server, listens on
// a port of 127.0.0.1 and carries each connection made to it through its own forwarding
// channel to RemotePort on the SSH server's side. The copying runs on a thread of its own
// from Open until Close; everything else is called from the logon's thread.
#pragma once
#include <functional>
#include <memory>
#include <string>

class TSSHConnection {
public:
    TSSHConnection();
    ~TSSHConnection();  // Close
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    std::string Host;                        // the SSH server
    int Port = 22;                           // the SSH server's port
    std::string UserName;
    std::string AuthenticationKind = "Password";  // "Password", or any other text for a key
    std::string Password;                    // the password, or the private key's passphrase
    std::string PrivateKeyFile;              // the key used when AuthenticationKind is not "Password"
    int LocalPort = 4217;                    // raised by Open past ports in use; kept between openings
    int RemotePort = 0;                      // the database server's port, set before each Open

    // Asked with the text about a server key that is not stored yet; true accepts and stores
    // it. Unset (unattended runs), such a key is refused unless "AcceptNewHostKeys" of
    // section [SSH] in "config.ini" is set.
    std::function<bool(const std::string& text)> OnConfirmHostKey;

    // Connects, checks the server's key against the stored keys, authenticates and starts
    // listening on the first free port of LocalPort .. LocalPort + 19. Throws Exception with
    // the reason; a server whose stored key changed is always refused.
    void Open();
    // Stops listening, ends every forwarded connection and disconnects. Never throws.
    void Close();
    // True from a successful Open until Close.
    bool IsActive() const;

    // The file of stored server keys: "known_hosts" in the per-user folder.
    static std::string KnownHostsFile();

private:
    class TState;
    std::unique_ptr<TState> state_;
};
