#include "auth/hashing.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace zelvo::auth {

namespace {

// One request: op ('h' hash, 'v' verify), cost, then two texts, each as a 32-bit length
// and its bytes (hash: the password and nothing; verify: the hash and the password). One
// answer: 1 or 0 (done, or the hash failed / the password did not match), then a text.
constexpr char kHash = 'h';
constexpr char kVerify = 'v';
// Passwords are bounded far below this by the handlers; beyond it the stream is broken.
constexpr std::uint32_t kMaxText = 1 << 16;

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // A socket, so that a child gone away is an error, not a SIGPIPE for the service.
        auto n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        auto n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_text(int fd, const std::string& text) {
    auto size = static_cast<std::uint32_t>(text.size());
    return write_all(fd, &size, sizeof size) && write_all(fd, text.data(), text.size());
}

bool read_text(int fd, std::string& text) {
    std::uint32_t size = 0;
    if (!read_all(fd, &size, sizeof size) || size > kMaxText) return false;
    text.resize(size);
    return read_all(fd, text.data(), size);
}

/// What a request asks, worked out on the calling thread.
Hashing::Answer answer_here(const char (&head)[2], const std::string& a, const std::string& b) {
    Hashing::Answer answer;
    if (head[0] == kVerify) {
        answer.ok = verify_password(a, b);
        return answer;
    }
    try {
        answer.text = hash_password(a, head[1] == 0 ? PasswordCost::interactive : PasswordCost::minimal);
        answer.ok = true;
    } catch (const std::exception&) {
        // out of memory: told as a failure
    }
    return answer;
}

/// The child's whole life: answers requests until the service closes its end or ends.
[[noreturn]] void serve(int fd, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);  // the service ended before the line above
    ::prctl(PR_SET_NAME, "zelvo-hashing");
    // Ctrl-C in a terminal reaches the whole group: the service stops and ends its children.
    // The service's own handlers (forwarded to its loop) mean nothing here.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the service's (its database, its sockets) stays open here.
    if (fd > 3) ::close_range(3, static_cast<unsigned>(fd) - 1, 0);
    ::close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
    for (;;) {
        char head[2];
        std::string a, b;
        if (!read_all(fd, head, sizeof head) || !read_text(fd, a) || !read_text(fd, b)) ::_exit(0);
        if (head[0] != kHash && head[0] != kVerify) ::_exit(1);
        auto answer = answer_here(head, a, b);
        char ok = answer.ok ? 1 : 0;
        if (!write_all(fd, &ok, 1) || !write_text(fd, answer.text)) ::_exit(0);
    }
}

/// How the calling thread is scheduled: its class and nice value.
std::pair<int, int> caller_scheduling() {
    return {::sched_getscheduler(0), ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()))};
}

}  // namespace

Hashing::Hashing(std::size_t processes) : places_(processes) {
    for (std::size_t i = 0; i < processes; ++i) {
        free_.push_back(spawn());
        pids_.push_back(free_.back().pid);
    }
}

Hashing::~Hashing() {
    std::lock_guard lock(mutex_);
    // Whoever still used a child is gone with the service's workers.
    for (auto& child : free_)
        if (child.pid >= 0) end(child);
}

Hashing::Child Hashing::spawn() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair for a hashing process");
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        int error = errno;
        ::close(pair[0]);
        ::close(pair[1]);
        throw std::system_error(error, std::generic_category(), "fork of a hashing process");
    }
    if (pid == 0) serve(pair[1], parent);
    ::close(pair[1]);
    auto [policy, nice] = caller_scheduling();
    return {pid, pair[0], policy, nice};
}

void Hashing::end(Child& child) {
    ::close(child.fd);
    ::kill(child.pid, SIGKILL);  // stopped or not
    ::waitpid(child.pid, nullptr, 0);
    child = {};
}

Hashing::Child Hashing::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return !free_.empty(); });
    Child child = free_.back();
    free_.pop_back();
    return child;
}

void Hashing::give(Child child) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(child);
    }
    freed_.notify_one();
}

bool Hashing::exchange(Child& child, const char (&head)[2], const std::string& a, const std::string& b,
                       Answer& answer) {
    // The child works at the caller's priority: idle-class workers hash in the cores'
    // spare time, a reserve thread at its normal share.
    auto [policy, nice] = caller_scheduling();
    if (policy != child.policy) {
        sched_param none{};
        if (::sched_setscheduler(child.pid, policy, &none) == 0) child.policy = policy;
    }
    if (nice != child.nice && ::setpriority(PRIO_PROCESS, static_cast<id_t>(child.pid), nice) == 0)
        child.nice = nice;
    char ok = 0;
    if (!write_all(child.fd, head, sizeof head) || !write_text(child.fd, a) || !write_text(child.fd, b) ||
        !read_all(child.fd, &ok, 1) || !read_text(child.fd, answer.text))
        return false;
    answer.ok = ok == 1;
    return true;
}

Hashing::Answer Hashing::ask(char op, PasswordCost cost, const std::string& a, const std::string& b) {
    const char head[2] = {op, static_cast<char>(cost == PasswordCost::interactive ? 0 : 1)};
    Child child = take();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (child.pid < 0) {
            // The place of a child that died: a new one takes it.
            try {
                child = spawn();
            } catch (const std::exception&) {
                break;
            }
            std::lock_guard lock(mutex_);
            pids_.push_back(child.pid);
            if (held_) ::kill(child.pid, SIGSTOP);
        }
        Answer answer;
        if (exchange(child, head, a, b, answer)) {
            give(child);
            return answer;
        }
        {
            std::lock_guard lock(mutex_);
            std::erase(pids_, child.pid);
        }
        end(child);
    }
    // No child would answer (none could be started): the work is done here rather than lost.
    give(child);
    return answer_here(head, a, b);
}

std::string Hashing::hash(const std::string& password, PasswordCost cost) {
    if (places_ == 0) return hash_password(password, cost);
    auto answer = ask(kHash, cost, password, {});
    if (!answer.ok) throw std::runtime_error("password hashing ran out of memory");
    return answer.text;
}

bool Hashing::verify(const std::string& hash, const std::string& password) {
    if (places_ == 0) return verify_password(hash, password);
    return ask(kVerify, PasswordCost::interactive, hash, password).ok;
}

void Hashing::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
    for (pid_t pid : pids_) ::kill(pid, SIGSTOP);
}

void Hashing::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    for (pid_t pid : pids_) ::kill(pid, SIGCONT);
}

std::vector<pid_t> Hashing::processes() const {
    std::lock_guard lock(mutex_);
    return pids_;
}

}  // namespace zelvo::auth
