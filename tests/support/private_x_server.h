// An X server of a test's own (Xvfb), for tests that hold keys, change the screen or watch a
// window end, which must not disturb other tests on a shared display. The server is started with
// -displayfd: it picks a free display number itself and reports it once it accepts connections,
// so tests running side by side never race for a number. Everything it starts it ends again, by
// process id.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateXServer {
public:
    // Starts the server with one screen of `width` x `height` pixels at 24 bits and waits until it
    // accepts connections (or gives up after 15 seconds: ready() is false then).
    PrivateXServer(int width, int height);
    // Asks the server to end, and ends it after 3 seconds if it has not.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ready() const { return !name_.empty(); }
    // The display name (":N") for XOpenDisplay and DISPLAY; empty when not ready.
    const std::string& name() const { return name_; }
    // Why the server is not ready; empty when it is.
    const std::string& error() const { return error_; }

private:
    void stop();

    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};
