#pragma once
// Where password hashes are made and checked. A hash holds a core for tens of
// milliseconds, and a core busy with one slows the deliveries running on the other (the
// caches and memory they share, and how the host schedules a virtual machine's cores).
// So hashes run in child processes of their own, which deliveries can stop (`hold`) and
// let go on (`release`). A thread of this process could not be stopped safely in the
// middle of a hash: it might hold a lock (the allocator's) that a delivering thread then
// waits for.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "auth/crypto.h"

namespace zelvo::auth {

class Hashing {
public:
    /// `processes` child processes, forked now (0: hashes are made on the calling thread).
    /// Each serves one caller at a time; more callers at once wait for one to be free.
    explicit Hashing(std::size_t processes = 0);
    ~Hashing();
    Hashing(const Hashing&) = delete;
    Hashing& operator=(const Hashing&) = delete;

    /// `hash_password` and `verify_password`, in a free child process scheduled as the
    /// calling thread is (its class and nice value). A child that died is replaced.
    std::string hash(const std::string& password, PasswordCost cost);
    bool verify(const std::string& hash, const std::string& password);

    /// Stops every child where it stands; `release` lets them go on.
    void hold();
    void release();

    /// The children's process ids.
    [[nodiscard]] std::vector<pid_t> processes() const;

    /// What a child answers: done (or matched), and the hash made.
    struct Answer {
        bool ok = false;
        std::string text;
    };

private:
    struct Child {
        pid_t pid = -1;
        int fd = -1;  ///< this end of the pair of sockets it reads its requests from
        int policy = -1;
        int nice = 0;
    };
    static Child spawn();
    static void end(Child& child);
    Child take();
    void give(Child child);
    /// Sends one request to a free child and waits for its answer. A child that fails is
    /// replaced and asked once more; when none answers, the work is done on this thread.
    Answer ask(char op, PasswordCost cost, const std::string& a, const std::string& b);
    /// One request and its answer; false when the child did not answer.
    static bool exchange(Child& child, const char (&head)[2], const std::string& a, const std::string& b,
                         Answer& answer);

    const std::size_t places_;  ///< how many children there are meant to be
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Child> free_;  ///< a place whose child died has none (pid -1)
    std::vector<pid_t> pids_;  ///< every child, free or busy
    bool held_ = false;
};

}  // namespace zelvo::auth
