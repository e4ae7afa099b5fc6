// A local HTTP server on 127.0.0.1 for the HTTP and connectivity tests, and a helper that
// steps a headless engine with real time passing until a task finishes.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/tasks.h"

namespace plimsy::testing {

// Register routes on server() first, then Start(). Stopping releases every handler that is
// holding (see HoldUntilReleased) so that the server can shut down at once.
class TestHttpServer {
 public:
  TestHttpServer() = default;
  ~TestHttpServer() { Stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  httplib::Server& server() { return server_; }

  void Start() {
    // An idle kept-alive connection holds a server thread this long when stopping.
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the listener runs does nothing, and join() would then hang.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Stop() {
    Release();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Called inside a handler: blocks until Release() (or Stop) or until `seconds` pass.
  void HoldUntilReleased(double seconds) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return released_; });
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
};

// A port on 127.0.0.1 where nothing listens: bound once by the system's choice, then closed.
inline int ClosedLocalPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  int port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// Starts the task (which must not have been started) and steps the engine, sleeping a little
// between frames so that real time passes for sockets and threads, until the task is done or
// `maxSeconds` of real time passed. Returns whether it finished.
template <class T>
bool StepUntilDone(platform::HeadlessEngine& engine, platform::Task<T>& task,
                   double maxSeconds = 10.0) {
  auto start = std::chrono::steady_clock::now();
  task.Start();
  while (!task.IsDone()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(maxSeconds))
      return false;
    engine.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Steps frames (with a short sleep each) until `condition` holds or maxSeconds pass.
template <class F>
bool StepUntil(platform::HeadlessEngine& engine, F condition, double maxSeconds = 10.0) {
  auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(maxSeconds))
      return false;
    engine.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace plimsy::testing
