// Endings of the runtime as a whole process: the helper program runs the real threads, sleeps,
// message boxes and exit; these tests start it, answer its boxes on the X display and look at its
// exit status and what it printed.
// gtest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/private_x_server.h"
#include "tests/support/x_session.h"

#ifndef CORE_PROCESS_HELPER
#error "CORE_PROCESS_HELPER names the helper program"
#endif

namespace {

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

std::string run_command(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

class HelperProcess {
public:
    explicit HelperProcess(const char* scenario, const char* display = nullptr) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            if (display != nullptr) setenv("DISPLAY", display, 1);
            execl(CORE_PROCESS_HELPER, CORE_PROCESS_HELPER, scenario, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        output_fd_ = out[0];
    }
    ~HelperProcess() {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_fd_ >= 0) close(output_fd_);
    }

    bool running() {
        if (finished_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            finish(status);
            return false;
        }
        return true;
    }

    // Waits up to `limit`; false when the process is still running then.
    bool wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The id of this process's message box titled exactly `caption` (0 when none appears).
    unsigned long find_box(const std::string& caption) {
        const std::string id = run_command("timeout 10 xdotool search --sync --pid " +
                                           std::to_string(pid_) + " --name '^" + caption +
                                           "$' 2>/dev/null | head -1");
        return id.empty() ? 0 : std::stoul(id);
    }

    // Sends a key press to the box window itself (see x_session::send_key_event).
    static void press(unsigned long box, KeySym key) {
        x_session::XSession x;
        if (!x_session::join_session(x, "").empty()) return;
        x_session::send_key_event(x.display, box, key, true);
    }

    int exit_status() const { return exit_status_; }
    bool exited_normally() const { return exited_; }
    const std::string& output() const { return output_; }

private:
    void finish(int status) {
        finished_ = true;
        exited_ = WIFEXITED(status);
        exit_status_ = exited_ ? WEXITSTATUS(status) : -WTERMSIG(status);
        output_ = read_all(output_fd_);
    }

    pid_t pid_ = -1;
    int output_fd_ = -1;
    bool finished_ = false;
    bool exited_ = false;
    int exit_status_ = -1;
    std::string output_;
};

int count_of(const std::string& text, const std::string& word) {
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

class ProcessEndings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr)
            << "the process tests show message boxes: they need an X display (DISPLAY)";
    }
};

TEST_F(ProcessEndings, CloseRequestEndsWithStatusZeroWithinTensOfMilliseconds) {
    HelperProcess helper("close");
    ASSERT_TRUE(helper.wait(std::chrono::seconds(5))) << "still running after a close request";
    EXPECT_TRUE(helper.exited_normally());
    EXPECT_EQ(helper.exit_status(), 0) << helper.output();
    EXPECT_EQ(count_of(helper.output(), "shutdown"), 1) << helper.output();
    EXPECT_NE(helper.output().find("threads_stopped 3"), std::string::npos) << helper.output();
    std::smatch elapsed;
    const std::string output = helper.output();
    ASSERT_TRUE(std::regex_search(output, elapsed, std::regex("exited (\\d+) ms after"))) << output;
    // One housekeeping cycle (16 ms) plus the shutdown's 16 ms waits; the bound leaves room for a
    // loaded machine but catches a shutdown that waits on something it should not.
    EXPECT_LT(std::stoi(elapsed[1]), 250) << output;
}

TEST_F(ProcessEndings, CloseRequestDuringPauseStillEndsTheProcess) {
    HelperProcess helper("pause_close");
    ASSERT_TRUE(helper.wait(std::chrono::seconds(5))) << "a paused program kept the process alive";
    EXPECT_EQ(helper.exit_status(), 0) << helper.output();
    EXPECT_NE(helper.output().find("threads_stopped 3"), std::string::npos) << helper.output();
}

TEST_F(ProcessEndings, ExitNowAndCloseTogetherGiveOneShutdown) {
    HelperProcess helper("exit_and_close");
    ASSERT_TRUE(helper.wait(std::chrono::seconds(5)));
    EXPECT_EQ(helper.exit_status(), 0) << helper.output();
    EXPECT_EQ(count_of(helper.output(), "shutdown"), 1) << helper.output();
}

TEST_F(ProcessEndings, CriticalErrorExitsWithStatusOneAfterItsBox) {
    HelperProcess helper("critical");
    const unsigned long box = helper.find_box("Critical Error #12");
    ASSERT_NE(box, 0ul) << "no critical error box";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(helper.running()) << "ended before its box was answered";
    HelperProcess::press(box, XK_Return);
    ASSERT_TRUE(helper.wait(std::chrono::seconds(5)));
    EXPECT_TRUE(helper.exited_normally());
    EXPECT_EQ(helper.exit_status(), 1) << helper.output();
    EXPECT_EQ(helper.output().find("critical error returned"), std::string::npos);
}

TEST_F(ProcessEndings, IntegerDivisionByZeroShowsItsBoxThenExitsOne) {
    HelperProcess helper("divide");
    const unsigned long box = helper.find_box("Critical Error");
    ASSERT_NE(box, 0ul) << "no division-by-zero box";
    EXPECT_TRUE(helper.running());
    HelperProcess::press(box, XK_Return);
    ASSERT_TRUE(helper.wait(std::chrono::seconds(5)));
    EXPECT_TRUE(helper.exited_normally()) << "ended by signal " << -helper.exit_status();
    EXPECT_EQ(helper.exit_status(), 1) << helper.output();
    EXPECT_EQ(helper.output().find("division gave"), std::string::npos);
}

TEST_F(ProcessEndings, ErrorDialogAnsweredNoShutsDownWithStatusZero) {
    HelperProcess helper("dialog");
    const unsigned long box = helper.find_box("Unhandled Error #5");
    ASSERT_NE(box, 0ul) << "no error dialog";
    HelperProcess::press(box, XK_n);
    ASSERT_TRUE(helper.wait(std::chrono::seconds(5)));
    EXPECT_EQ(helper.exit_status(), 0) << helper.output();
    EXPECT_EQ(count_of(helper.output(), "shutdown"), 1) << helper.output();
    EXPECT_EQ(helper.output().find("continued"), std::string::npos);
}

// The real wall clock and local time behind the clock's tie: the time of day the runtime counts
// when its threads start is the local time of day on the wall clock then.
TEST(ProcessStartup, TheClockTellsTheLocalTimeOfDay) {
    HelperProcess helper("startup");
    ASSERT_TRUE(helper.wait(std::chrono::seconds(5)));
    EXPECT_EQ(helper.exit_status(), 0) << helper.output();
    const std::string output = helper.output();
    std::smatch started;
    const std::regex line("threads start at wall ms (\\d+), time of day ms (\\d+)");
    ASSERT_TRUE(std::regex_search(output, started, line)) << output;
    const long long wall_ms = std::stoll(started[1]);
    const long long counted_ms = std::stoll(started[2]);
    const std::time_t seconds = static_cast<std::time_t>(wall_ms / 1000);
    std::tm local{};
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    const long long local_ms =
        (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 1000 + wall_ms % 1000;
    // The two readings are a few instructions apart; around midnight they may lie on either side.
    const long long day_ms = 86'400'000;
    const long long apart_ms = (counted_ms - local_ms + day_ms) % day_ms;
    EXPECT_LE(std::min(apart_ms, day_ms - apart_ms), 20) << output;
}

TEST(ProcessKeyStates, ModifiersAndLocksFollowTheXServer) {
    // Holding keys would disturb other tests on the shared display, so this one brings its own
    // X server.
    const PrivateXServer display(640, 480);
    ASSERT_TRUE(display.ready()) << display.error();
    // The server lets go of keys held through its test extension when the holding client leaves,
    // so xdotool keeps them down in the background while the helper looks.
    std::string hold_keys = "DISPLAY=";
    hold_keys.append(display.name())
        .append(" xdotool keydown Shift_L keydown Control_R keydown Alt_L key Caps_Lock"
                " sleep 3 >/dev/null 2>&1 &");
    ASSERT_EQ(std::system(hold_keys.c_str()), 0);
    HelperProcess helper("key_states", display.name().c_str());
    ASSERT_TRUE(helper.wait(std::chrono::seconds(6)));
    EXPECT_EQ(helper.exit_status(), 0);
    // left_ctrl is not checked: xdotool holds Control_L as well when it presses Control_R.
    const std::regex seen("keys scroll=0 caps=1 num=0 lshift=1 rshift=0 lctrl=\\d rctrl=1 lalt=1 ralt=0");
    EXPECT_TRUE(std::regex_search(helper.output(), seen)) << helper.output();
}

}  // namespace
