// The message box's decisions, then the real box on the X display the suite provides, answered
// by events sent to its windows from a second connection.
#include "runtime/platform/private/message_box.h"

// gtest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/support/x_session.h"

namespace {

using platform::BoxAnswer;
using platform::BoxKind;

// Every '\n' ends a line, so two in a row give an empty line between them, a trailing one gives an
// empty last line, and empty text still gives one empty line.
TEST(MessageBoxRules, TextIsSplitAtEveryLineFeed) {
    EXPECT_EQ(platform::split_lines("Line: 57 (in main module)\nIllegal function call\nContinue?"),
              (std::vector<std::string>{"Line: 57 (in main module)", "Illegal function call",
                                        "Continue?"}));
    EXPECT_EQ(platform::split_lines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(platform::split_lines(""), (std::vector<std::string>{""}));
}

// In a Yes/No box Return, keypad Enter, y and Y answer yes, Escape, n and N answer no, and any
// other key gives failed, which the box takes as no answer; an OK box takes Return, Escape and
// space as OK.
TEST(MessageBoxRules, KeysAnswerByKind) {
    struct Case {
        unsigned long key;
        BoxKind kind;
        BoxAnswer answer;
    };
    const Case cases[] = {
        {XK_Return, BoxKind::yes_no, BoxAnswer::yes}, {XK_KP_Enter, BoxKind::yes_no, BoxAnswer::yes},
        {XK_Escape, BoxKind::yes_no, BoxAnswer::no},  {XK_y, BoxKind::yes_no, BoxAnswer::yes},
        {XK_Y, BoxKind::yes_no, BoxAnswer::yes},      {XK_n, BoxKind::yes_no, BoxAnswer::no},
        {XK_N, BoxKind::yes_no, BoxAnswer::no},       {XK_a, BoxKind::yes_no, BoxAnswer::failed},
        {XK_space, BoxKind::yes_no, BoxAnswer::failed},
        {XK_Return, BoxKind::ok, BoxAnswer::ok},      {XK_Escape, BoxKind::ok, BoxAnswer::ok},
        {XK_space, BoxKind::ok, BoxAnswer::ok},       {XK_n, BoxKind::ok, BoxAnswer::failed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::answer_for_key(c.key, c.kind), c.answer)
            << "key 0x" << std::hex << c.key << (c.kind == BoxKind::ok ? " in OK box" : " in Yes/No box");
    }
    // Closing the window counts as no in a Yes/No box and as OK in an OK box.
    EXPECT_EQ(platform::answer_for_close(BoxKind::yes_no), BoxAnswer::no);
    EXPECT_EQ(platform::answer_for_close(BoxKind::ok), BoxAnswer::ok);
}

TEST(MessageBoxRules, ButtonsLeftToRight) {
    const auto yes_no = platform::box_buttons(BoxKind::yes_no);
    ASSERT_EQ(yes_no.size(), 2u);
    EXPECT_STREQ(yes_no[0].label, "Yes");
    EXPECT_STREQ(yes_no[1].label, "No");
    const auto ok = platform::box_buttons(BoxKind::ok);
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_STREQ(ok[0].label, "OK");
    EXPECT_EQ(ok[0].answer, BoxAnswer::ok);
}

TEST(MessageBoxWithoutDisplay, WritesToStandardErrorAndFails) {
    // The value is copied into a std::string before setenv, which may overwrite the storage getenv
    // returned; DISPLAY is then put back, or removed if it was unset, so the display tests that
    // follow see the real one.
    const char* saved = std::getenv("DISPLAY");
    const std::string saved_display = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":987", 1);  // no server there
    testing::internal::CaptureStderr();
    const BoxAnswer answer = platform::show_message_box("Unhandled Error #5", "Line: 1\nAgain", BoxKind::yes_no);
    const std::string written = testing::internal::GetCapturedStderr();
    if (saved != nullptr) {
        setenv("DISPLAY", saved_display.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    // With no server to show the box, the caption and each line of the text are written to
    // standard error, one per line, and the answer is failed.
    EXPECT_EQ(answer, BoxAnswer::failed);
    EXPECT_EQ(written, "Unhandled Error #5\nLine: 1\nAgain\n");
}

// A second connection that finds windows by name and sends them events. Other tests' windows
// come and go on the shared display while the tree is searched; the session takes the errors
// that causes as no fault of this test.
class BoxDriver {
public:
    // Counts as connected only when join_session returns an empty string.
    BoxDriver() { connected_ = x_session::join_session(session_, "").empty(); }
    bool connected() const { return connected_; }

    // Waits (up to five seconds) for a window named `name` under `parent` (0: the root).
    Window find(const std::string& name, Window parent = 0) {
        return x_session::wait_for_window(session_.display, {name, "", false},
                                          std::chrono::seconds(5), parent);
    }

    void press_key(Window window, KeySym symbol) {
        x_session::send_key_event(session_.display, window, symbol, true);
    }

    // Sends a button 1 press and then a release at (5, 5) inside the window, each with its own
    // event mask, and flushes so both go out before the caller waits on the box.
    void click(Window window) {
        Display* display = session_.display;
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow(display);
            event.xbutton.button = Button1;
            event.xbutton.x = 5;
            event.xbutton.y = 5;
            event.xbutton.same_screen = True;
            XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                       &event);
        }
        XFlush(display);
    }

    void request_close(Window window) { x_session::ask_to_close(session_.display, window); }

private:
    x_session::XSession session_;
    bool connected_ = false;
};

class MessageBoxOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
        // A failed assertion in SetUp stops the test before its body, so no box is shown without a
        // display.
        ASSERT_TRUE(driver.connected()) << "cannot open the X display " << std::getenv("DISPLAY");
    }

    // Shows a box on another thread, lets `answer_it` act on the box window, returns the answer.
    BoxAnswer answer_box(const std::string& caption, BoxKind kind,
                         const std::function<void(BoxDriver&, Window)>& answer_it) {
        // The box runs on its own thread because show_message_box does not return until it is
        // answered, while this thread finds and answers its window; the lambda refers to caption,
        // which stays alive until the future is waited on below.
        auto shown = std::async(std::launch::async, [&] {
            return platform::show_message_box(caption.c_str(), "First line\nSecond line", kind);
        });
        // The caption is the window title that find searches for.
        const Window box = driver.find(caption);
        EXPECT_NE(box, 0u) << "no window titled " << caption;
        if (box != 0) answer_it(driver, box);
        // Returning with the box still open would block in the future's destructor until the box
        // closed, so the test aborts instead.
        if (shown.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the box did not close";
            std::abort();  // a box left open would hang the suite
        }
        return shown.get();
    }

    BoxDriver driver;
};

TEST_F(MessageBoxOnDisplay, KeyboardAnswers) {
    struct Case {
        KeySym key;
        BoxKind kind;
        BoxAnswer answer;
    };
    const Case cases[] = {
        {XK_Return, BoxKind::yes_no, BoxAnswer::yes},
        {XK_Escape, BoxKind::yes_no, BoxAnswer::no},
        {XK_y, BoxKind::yes_no, BoxAnswer::yes},
        {XK_n, BoxKind::yes_no, BoxAnswer::no},
        {XK_Return, BoxKind::ok, BoxAnswer::ok},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each round gets its own caption so find cannot match a box from an earlier round.
        const std::string caption = "Keyboard box " + std::to_string(++round);
        const BoxAnswer answer = answer_box(caption, c.kind, [&](BoxDriver& d, Window box) {
            d.press_key(box, XK_a);  // does nothing
            d.press_key(box, c.key);
        });
        EXPECT_EQ(answer, c.answer) << caption;
    }
}

TEST_F(MessageBoxOnDisplay, MouseAnswersOnTheButtons) {
    for (const char* label : {"Yes", "No"}) {
        const std::string caption = std::string("Mouse box ") + label;
        // The buttons are child windows of the box, found by their labels.
        const BoxAnswer answer = answer_box(caption, BoxKind::yes_no, [&](BoxDriver& d, Window box) {
            const Window button = d.find(label, box);
            ASSERT_NE(button, 0u);
            d.click(button);
        });
        EXPECT_EQ(answer, std::string(label) == "Yes" ? BoxAnswer::yes : BoxAnswer::no);
    }
    const BoxAnswer ok = answer_box("Mouse box OK", BoxKind::ok, [](BoxDriver& d, Window box) {
        const Window button = d.find("OK", box);
        ASSERT_NE(button, 0u);
        d.click(button);
    });
    EXPECT_EQ(ok, BoxAnswer::ok);
}

TEST_F(MessageBoxOnDisplay, ClosingTheWindowAnswersNo) {
    // request_close asks the box window to close, and a Yes/No box answers that as no, as
    // answer_for_close gives.
    const BoxAnswer answer = answer_box("Closed box", BoxKind::yes_no,
                                        [](BoxDriver& d, Window box) { d.request_close(box); });
    EXPECT_EQ(answer, BoxAnswer::no);
}

}  // namespace
