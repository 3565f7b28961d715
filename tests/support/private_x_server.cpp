#include "tests/support/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto start_limit = std::chrono::seconds(15);
constexpr auto stop_limit = std::chrono::seconds(3);

// Everything the server wrote to `fd` until it wrote a line feed, closed the pipe or the time ran
// out.
std::string read_display_number(int fd) {
    std::string answer;
    pollfd waiting{fd, POLLIN, 0};
    const auto give_up = Clock::now() + start_limit;
    while (Clock::now() < give_up && answer.find('\n') == std::string::npos) {
        const int ready = poll(&waiting, 1, 100);
        if (ready < 0) break;
        if (ready == 0) continue;
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    return answer;
}

}  // namespace

PrivateXServer::PrivateXServer(int width, int height) {
    int ready_pipe[2];
    if (pipe(ready_pipe) != 0) {
        error_ = "pipe failed";
        return;
    }
    // Made before the fork: the child only opens, duplicates and executes.
    const std::string ready_fd = std::to_string(ready_pipe[1]);
    std::string screen = std::to_string(width);
    screen.append("x").append(std::to_string(height)).append("x24");
    pid_ = fork();
    if (pid_ == 0) {
        close(ready_pipe[0]);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        // -noreset: a server that resets whenever its last client leaves refuses the connections
        // made meanwhile, and a test's clients come and go.
        execlp("Xvfb", "Xvfb", "-displayfd", ready_fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready_pipe[1]);
    if (pid_ < 0) {
        close(ready_pipe[0]);
        error_ = "fork failed";
        return;
    }
    const std::string answer = read_display_number(ready_pipe[0]);
    close(ready_pipe[0]);
    const size_t end = answer.find('\n');
    if (end != std::string::npos && end > 0) {
        // Built by push_back and append: GCC 12 at -O3 misreads a string assigned or prefixed
        // from a literal as an overlapping copy (-Wrestrict).
        name_.push_back(':');
        name_.append(answer, 0, end);
        return;
    }
    int status = 0;
    const bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
    if (ended) pid_ = -1;
    stop();
    error_ = ended && WIFEXITED(status) && WEXITSTATUS(status) == 127
                 ? "Xvfb could not be started (is it installed?)"
                 : "Xvfb did not report a display number in time";
}

PrivateXServer::~PrivateXServer() { stop(); }

void PrivateXServer::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto give_up = Clock::now() + stop_limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > give_up) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    name_.clear();
}
