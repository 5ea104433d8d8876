// What the tests through a real room server share: the server started by scripts/room-server on
// a free port of 127.0.0.1 and stopped again, selvarn-replay run as a room's client with pipes,
// and messages published as they come, however bad.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nats/nats.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace selvarn::room::testing {

// Whether a TCP port of 127.0.0.1 is free to listen on; `reuse`: for a server that reuses
// addresses, as nats-server does (a port a killed node left in TIME_WAIT counts as free).
inline bool PortFree(int port, bool reuse = false) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (reuse) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

// Two free ports side by side, from the tests' own range, starting at a place of this process's
// own so that test programs run side by side pick different ones.
inline int FreePorts(int attempt = 0) {
    const int span = 76;
    const int start = static_cast<int>((getpid() + 7 * attempt) % span);
    for (int i = 0; i < span; i += 2) {
        const int port = 14222 + (start + i) % (span - 1);
        if (PortFree(port) && PortFree(port + 1)) {
            return port;
        }
    }
    return 0;
}

// A child process with its standard input, output and error on pipes; what it writes is
// collected on threads of their own.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            environment.emplace_back(*e);
        }
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (const std::string& e : environment) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        readers_.emplace_back([this, fd = out[0]] { collect(fd, out_); });
        readers_.emplace_back([this, fd = err[0]] { collect(fd, err_); });
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        closeInput();
        for (std::thread& reader : readers_) {
            reader.join();
        }
    }

    bool started() const { return pid_ > 0; }
    // Whether it has not exited yet.
    bool running() {
        if (status_) {
            return false;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
    void write(const std::string& text) {
        if (in_ >= 0) {
            ssize_t ignored = ::write(in_, text.data(), text.size());
            (void)ignored;
        }
    }
    void closeInput() {
        if (in_ >= 0) {
            close(in_);
            in_ = -1;
        }
    }
    void signal(int number) { kill(pid_, number); }
    // The exit status, waiting at most `seconds` (then killed: nothing).
    std::optional<int> wait(int seconds = 60) {
        if (status_) {
            return status_;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                for (std::thread& reader : readers_) {
                    reader.join();
                }
                readers_.clear();
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        return std::nullopt;
    }
    std::string out() {
        std::lock_guard lock(mutex_);
        return out_;
    }
    std::string err() {
        std::lock_guard lock(mutex_);
        return err_;
    }
    // Waits (at most `seconds`) until standard output holds `text`.
    bool waitFor(const std::string& text, int seconds = 30, bool onErr = false) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if ((onErr ? err() : out()).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

  private:
    void collect(int fd, std::string& into) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            std::lock_guard lock(mutex_);
            into.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
    }

    pid_t pid_ = -1;
    int in_ = -1;
    std::optional<int> status_;
    std::mutex mutex_;
    std::string out_;
    std::string err_;
    std::vector<std::thread> readers_;
};

// The room server of scripts/room-server, in a folder of the test's own.
class Server {
  public:
    explicit Server(std::string store) : store_(std::move(store)) {
        // Another test program may take the ports between the look and the start: then others.
        for (int attempt = 0; attempt < 8 && !ready_; ++attempt) {
            port_ = FreePorts(attempt);
            start();
            if (!ready_) {
                stop();
            }
        }
    }
    ~Server() { stop(); }

    // Starts the script, and waits (at most 30 s) until it says the server listens, its stream
    // made.
    void start() {
        ready_ = false;
        child_ = std::make_unique<Child>(std::vector<std::string>{
            SELVARN_SOURCE_DIR "/scripts/room-server", "--port", std::to_string(port_), "--ws-port",
            std::to_string(port_ + 1), "--store", store_, "--stop-at-eof"});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready_ && std::chrono::steady_clock::now() < end && child_->running()) {
            ready_ = child_->out().find("room server: address") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void stop() {
        if (child_) {
            child_->signal(SIGTERM);
            child_->wait(30);
            child_.reset();
        }
    }
    bool ready() const { return ready_; }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string webSocket() const { return "ws://127.0.0.1:" + std::to_string(port_ + 1); }
    // The addresses the script says to give the players, as it printed them.
    std::string given() const {
        const std::string said = "room server: address ";
        const std::string out = child_ ? child_->out() : std::string();
        const std::size_t at = out.find(said);
        if (at == std::string::npos) {
            return {};
        }
        const std::size_t from = at + said.size();
        return out.substr(from, out.find(" (", from) - from);
    }
    std::string operatorPassword() const {
        std::ifstream in(store_ + "/operator-password");
        std::string password;
        std::getline(in, password);
        return password;
    }

  private:
    std::string store_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<Child> child_;
};

// A connection to the server as a user, for publishing exactly what a test wants.
class Raw {
  public:
    Raw(const std::string& address, const char* user, const std::string& password) {
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        const std::string url = "nats://" + address;
        natsOptions_SetURL(options, url.c_str());
        natsOptions_SetUserInfo(options, user, password.c_str());
        natsOptions_SetTimeout(options, 3000);
        natsOptions_SetErrorHandler(options, &Raw::OnError, this);
        natsConnection_Connect(&connection_, options);
        natsOptions_Destroy(options);
        if (connection_ != nullptr) {
            natsConnection_JetStream(&js_, connection_, nullptr);
        }
    }
    ~Raw() {
        if (js_ != nullptr) {
            jsCtx_Destroy(js_);
        }
        if (connection_ != nullptr) {
            natsConnection_Destroy(connection_);
        }
    }
    bool connected() const { return connection_ != nullptr; }

    struct Result {
        natsStatus status = NATS_OK;
        int code = 0;
        std::uint64_t sequence = 0;
    };
    // Publishes to the stream with the headers given (a signature, an expected sequence, any
    // others a sender may put on its message).
    Result publish(const std::string& subject, const std::string& body,
                   const std::string& signature, std::optional<std::uint64_t> expected = {},
                   const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        natsMsg* msg = nullptr;
        natsMsg_Create(&msg, subject.c_str(), nullptr, body.data(), static_cast<int>(body.size()));
        if (!signature.empty()) {
            natsMsgHeader_Set(msg, "Selvarn-Signature", signature.c_str());
        }
        for (const auto& [key, value] : headers) {
            natsMsgHeader_Add(msg, key.c_str(), value.c_str());
        }
        jsPubOptions options;
        jsPubOptions_Init(&options);
        options.MaxWait = 3000;
        if (expected) {
            if (*expected == 0) {
                options.ExpectNoMessage = true;
            } else {
                options.ExpectLastSubjectSeq = *expected;
            }
        }
        jsPubAck* ack = nullptr;
        jsErrCode code = static_cast<jsErrCode>(0);
        Result result;
        result.status = js_PublishMsg(&ack, js_, msg, &options, &code);
        result.code = static_cast<int>(code);
        if (ack != nullptr) {
            result.sequence = ack->Sequence;
            jsPubAck_Destroy(ack);
        }
        natsMsg_Destroy(msg);
        return result;
    }
    // A request on the JetStream API as it stands; its answer's text, or nothing when none came.
    std::optional<std::string> request(const std::string& subject, const std::string& body) {
        natsMsg* reply = nullptr;
        const natsStatus status = natsConnection_Request(
            &reply, connection_, subject.c_str(), body.data(), static_cast<int>(body.size()), 2000);
        if (status != NATS_OK || reply == nullptr) {
            return std::nullopt;
        }
        std::string text(natsMsg_GetData(reply),
                         static_cast<std::size_t>(natsMsg_GetDataLength(reply)));
        natsMsg_Destroy(reply);
        return text;
    }

    // Sends a request the server must refuse, and waits (at most 30 s) for the server's word
    // that it refused it: a permissions violation naming the subject.
    bool refused(const std::string& subject, const std::string& body) {
        natsConnection_PublishRequest(connection_, subject.c_str(), "_INBOX.refused", body.data(),
                                      static_cast<int>(body.size()));
        natsConnection_Flush(connection_);
        const std::string expected = "Permissions Violation for Publish to \"" + subject + "\"";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex_);
                for (const std::string& error : errors_) {
                    if (error.find(expected) != std::string::npos) {
                        return true;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

  private:
    static void OnError(natsConnection* connection, natsSubscription*, natsStatus, void* closure) {
        auto* self = static_cast<Raw*>(closure);
        const char* text = nullptr;
        natsConnection_GetLastError(connection, &text);
        std::lock_guard lock(self->mutex_);
        self->errors_.emplace_back(text != nullptr ? text : "");
    }

    natsConnection* connection_ = nullptr;
    jsCtx* js_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> errors_;
};

}  // namespace selvarn::room::testing
